# Sourced by the build and test scripts. `step NAME command...` runs the command; when VELMO_STEP_LOG names a
# file it appends one line to it: the step's name, its wall seconds and the CPU seconds (user + system) of
# everything it ran. scripts/ci.sh prints these lines as a table at its end, so a slow step is seen at once.
step() {
    local name=$1
    shift
    local pid=$BASHPID start=$EPOCHREALTIME cpu0 rc=0
    cpu0=$(step_children_cpu "$pid")
    "$@" || rc=$?
    if [[ -n ${VELMO_STEP_LOG:-} ]]; then
        local cpu1
        cpu1=$(step_children_cpu "$pid")
        awk -v n="$name" -v s="$start" -v e="$EPOCHREALTIME" -v c0="$cpu0" -v c1="$cpu1" -v rc="$rc" \
            'BEGIN { printf "%s\t%.1f\t%.1f\t%s\n", n, e - s, c1 - c0, (rc == 0 ? "ok" : "FAILED") }' \
            >>"$VELMO_STEP_LOG"
    fi
    return "$rc"
}

# CPU seconds (user + system) of the waited-for children of process $1, from /proc (fields 16 and 17).
step_children_cpu() {
    awk -v tck="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($14 + $15) / tck }' "/proc/$1/stat"
}

# Prints the step log $1 as a table with totals.
step_table() {
    awk -F'\t' 'BEGIN { printf "%-46s %8s %8s\n", "step", "wall s", "CPU s" }
        { printf "%-46s %8.1f %8.1f %s\n", $1, $2, $3, ($4 == "ok" ? "" : $4); w += $2; c += $3 }
        END { printf "%-46s %8.1f %8.1f\n", "total of the steps", w, c }' "$1"
}
