#!/usr/bin/env bash
# Starts the real program on a private Xvfb server with a private home and a history of 2,000 items, and
# measures, p50 over the runs with the load beside it:
# - spawn -> hot key live: from the spawn of the process (the launcher's monotonic clock just before exec) to
#   the log line that says the hot key is live;
# - hot key -> first frame: from the spawn of `xdotool key` to the shelf's log line of its first painted frame,
#   for the first show of each launch and for a show again after a hide (the program's own part, from the key's
#   arrival, beside it);
# and on the last launch: proportional and resident memory while idle before the first show, after a show and
# a hide, the wake-ups of every thread over idle seconds with the shelf hidden, while the shown shelf settles (the
# focused card's ring turns in the dark looks) and once it has settled, and whether the web or video engines were
# loaded. Not run by the tests.
# The program is launched as a user launches it, which shows the shelf; VELMO_LAUNCH_ARGS=--login measures a
# login launch (the shelf stays hidden until the hot key). VELMO_APPEARANCE picks the look ("night" puts the
# turning ring on the focused card); VELMO_SEARCH_FIRST=1 types a search into the shown shelf and clears it
# again (xdotool) before the shown idle time is measured. VELMO_FRESH_HOME=1 starts every run in an empty home
# (a first launch: no settings, no history; the onboarding guide shows, so no hot key is timed).
# Usage: bench/startup.sh [build-dir] [runs]   (a Release build: VELMO_BUILD_TYPE=Release scripts/build.sh build-rel)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-rel"}
runs=${2:-5}
idle=${VELMO_IDLE_SECONDS:-60}
read -r -a launch_args <<<"${VELMO_LAUNCH_ARGS:-}"
program="$build/bin/velmo"
seed="$build/bench/velmo_seed_history"
[[ -x $program && -x $seed ]] || { echo "build first: $program, $seed" >&2; exit 1; }

home=$(mktemp -d /tmp/velmo-startup.XXXXXX)
xvfb_pid=""
velmo_pid=""
bus_pid=""
cleanup() {
    [[ -n $velmo_pid ]] && kill "$velmo_pid" 2>/dev/null || true
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    # A file system that something mounted in the run's folders (a desktop portal's document store, started by
    # a bus other than the run's own) would keep the home from going.
    local mount
    while read -r _ mount _; do
        [[ $mount == "$home"/* ]] && { fusermount3 -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true; }
    done </proc/mounts
    rm -rf "$home"
}
trap cleanup EXIT

fresh=${VELMO_FRESH_HOME:-0}
mkdir -p "$home"/{runtime,tmp}
chmod 700 "$home/runtime"
# Onboarding done and capture on, as for a user of some time.
seed_home() {
    rm -rf "$home/config" "$home/data" "$home/cache"
    mkdir -p "$home"/{config,data,cache}
    if [[ $fresh == 1 ]]; then
        return
    fi
    mkdir -p "$home"/{config/Velmo,data/Velmo}
    chmod 700 "$home/data/Velmo"
    printf '{"onboardingVersion": 1, "captureEnabled": true, "midnightDesignVersion": 2, "nightGlassIntroduced": true, "appearance": "%s"}\n' \
        "${VELMO_APPEARANCE:-system}" >"$home/config/Velmo/settings.json"
    "$seed" "$home/data/Velmo/history.sqlite" 2000
}
seed_home

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r -u 3 display
export DISPLAY=":$display"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=xcb
# Log times on the monotonic clock, the one the launcher reads before exec.
export QT_LOGGING_RULES="app.velmo.shell=true;app.velmo.shelf.frames=true" QT_MESSAGE_PATTERN='%{time boot} %{message}'
# A session bus of its own, as a desktop session has, but one that starts no desktop service on demand (the
# tests' bus): where xdg-desktop-portal is installed, the launch would otherwise bring up the document portal,
# which mounts a file system in the run's runtime folder, and the portal's start-up would be timed with ours.
bus=$(dbus-daemon --config-file="$root/tests/support/session-bus.conf" --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

load() { cut -d' ' -f1-3 /proc/loadavg; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
# Milliseconds from the monotonic time in file $1 to the time at the start of log line $2.
since() { awk -v t0="$(cat "$1")" '{ printf "%d", ($1 - t0) * 1000 }' <<<"$2"; }
spawn() { # spawn <clock file> <program> [args...]: becomes the program, noting the clock just before exec
    exec python3 -c 'import os, sys, time
open(sys.argv[1], "w").write("%.6f" % time.clock_gettime(time.CLOCK_MONOTONIC))
os.execv(sys.argv[2], sys.argv[2:])' "$@"
}
frames() { grep -c "shelf first frame" "$log" || true; }
# Presses the hot key and waits for the next first frame; prints "<from the spawn of xdotool> <from the key>".
press_for_frame() {
    local before pressed line
    before=$(frames)
    pressed="$home/pressed"
    (spawn "$pressed" "$(command -v xdotool)" key alt+shift+space)
    for _ in $(seq 1 100); do
        (($(frames) > before)) && break
        sleep 0.02
    done
    line=$(grep "shelf first frame" "$log" | sed -n "$((before + 1))p")
    [[ -n $line ]] || { echo "no frame after the hot key" >&2; tail "$log" >&2; exit 1; }
    echo "$(since "$pressed" "$line") $(grep -oE 'after [0-9]+' <<<"$line" | cut -d' ' -f2)"
}
press_to_hide() {
    xdotool key alt+shift+space
    sleep 1
}
pss() { awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup"; }
# Private memory (what no other process shares): PSS moves with what other processes on the machine map.
private() { awk '/^Private_(Clean|Dirty):/ { n += $2 } END { print n }' "/proc/$pid/smaps_rollup"; }
# VELMO_SMAPS_DIR=<folder> keeps the program's memory map at each memory figure, to see what is mapped.
keep_smaps() { [[ -z ${VELMO_SMAPS_DIR:-} ]] || cp "/proc/$pid/smaps" "$VELMO_SMAPS_DIR/$1.smaps"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# The context switches of every thread of the program, as "<thread id>:<name> <count>" lines.
switches() {
    for task in /proc/"$pid"/task/*; do
        printf '%s:%s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
            "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status" 2>/dev/null)"
    done | sort
}
# Wake-ups over $1 seconds (the idle seconds by default), per thread that woke. A thread that began or ended
# meanwhile (Qt's pooled threads end after 30 s without work) cannot be counted: how many did is said.
idle_wakeups() {
    local before after seconds=${1:-$idle}
    before=$(switches)
    sleep "$seconds"
    after=$(switches)
    join <(echo "$before") <(echo "$after") | awk -v s="$seconds" -v churn="$(join -v1 -v2 <(echo "$before") <(echo "$after") | grep -c . || true)" '
        { d = $3 - $2; total += d; if (d > 0) woke = woke sprintf(" %s:%d", $1, d) }
        END { printf "%d wake-ups in %d s (%.1f a minute)%s", total, s, total * 60 / s, woke ? ";" woke : ""
              if (churn > 0) printf "; %d threads began or ended meanwhile, uncounted", churn }'
}

starts=()
firsts=()
agains=()
for ((i = 1; i <= runs; i++)); do
    log="$home/run$i.log"
    spawned="$home/spawn$i"
    ((i == 1 || fresh != 1)) || seed_home
    spawn "$spawned" "$program" "${launch_args[@]}" 2>"$log" &
    velmo_pid=$!
    pid=$velmo_pid
    for _ in $(seq 1 400); do
        grep -q "launched; hot key" "$log" 2>/dev/null && break
        sleep 0.02
    done
    line=$(grep "launched; hot key" "$log" || true)
    [[ -n $line ]] || { echo "run $i: did not start" >&2; cat "$log" >&2; exit 1; }
    ms=$(since "$spawned" "$line")
    starts+=("$ms")
    echo "run $i: hot key live after ${ms} ms ($(grep -o 'hot key [a-z]*' <<<"$line")); load $(load)"
    if ! grep -q "launch shows the onboarding" "$log"; then
        if grep -q "launch shows the shelf" "$log"; then
            for _ in $(seq 1 100); do
                (($(frames) > 0)) && break
                sleep 0.02
            done
            sleep 1
            press_to_hide
        fi
        if ((i == runs)); then
            # Past the start-up's own late tasks (the history's pages handed back at 3 s, the hidden shelf's
            # memory at 5 s).
            sleep 8
            pss_before=$(pss)
            private_before=$(private)
            keep_smaps before
            rss_before=$(rss)
            hidden_wakeups=$(idle_wakeups)
        fi
        read -r first first_own < <(press_for_frame)
        sleep 1
        press_to_hide
        read -r again again_own < <(press_for_frame)
        firsts+=("$first")
        agains+=("$again")
        echo "  hot key to first frame: first show ${first} ms (${first_own} ms from the key), again ${again} ms (${again_own} ms); load $(load)"
        if ((i == runs)); then
            sleep 1
            pss_shown=$(pss)
            private_shown=$(private)
            keep_smaps shown
            if [[ ${VELMO_SEARCH_FIRST:-0} == 1 ]]; then
                # A search and its clearing: the first Escape clears the text, the second closes the box.
                xdotool type --delay 120 "ab"
                sleep 1
                xdotool key Escape
                sleep 0.3
                xdotool key Escape
                sleep 1
            fi
            # In the dark looks the focused card's ring turns for a while after the show (MetalRing::kTurnFor,
            # 8.8 s): that animation is timed on its own, then the shelf must rest.
            settling_wakeups=$(idle_wakeups "${VELMO_SETTLE_SECONDS:-10}")
            shown_wakeups=$(idle_wakeups)
            press_to_hide
            sleep 9
            pss_after=$(pss)
            private_after=$(private)
            keep_smaps after
            rss_after=$(rss)
            # The show after the hidden shelf gave its memory back.
            read -r released released_own < <(press_for_frame)
            sleep 1
            press_to_hide
        fi
    fi
    if ((i < runs)); then
        kill -TERM "$velmo_pid"
        wait "$velmo_pid" || true
        velmo_pid=""
    fi
done

echo "spawn to hot key live: median $(median "${starts[@]}") ms over $runs runs (goal: under 250 ms; a first launch under 500 ms); load: $(load)"
if ((${#firsts[@]} > 0)); then
    echo "hot key to first frame: first show median $(median "${firsts[@]}") ms, again median $(median "${agains[@]}") ms over ${#firsts[@]} runs (goal: under 100 ms); load: $(load)"
    echo "hot key to first frame after the hidden shelf gave its memory back: ${released} ms (${released_own} ms from the key)"
    echo "PSS idle before the first show: $(mb "$pss_before"); shown: $(mb "$pss_shown"); after the hide: $(mb "$pss_after") (goal: within 8 MB of before)"
    echo "private memory idle before the first show: $(mb "$private_before"); shown: $(mb "$private_shown"); after the hide: $(mb "$private_after")"
    echo "RSS idle before the first show: $(mb "$rss_before"); after the hide: $(mb "$rss_after") (goal for a login launch: under 33 MB)"
    echo "idle, hidden: $hidden_wakeups"
    echo "shown, settling (from 1 s after the show): $settling_wakeups"
    echo "idle, shown (settled): $shown_wakeups (goal: none, shown or hidden)"
fi
engines=$(grep -ciE 'WebEngine|gstreamer|libav(codec|format)|Multimedia' "/proc/$pid/maps" || true)
echo "web/video engine mappings loaded: $engines"
grep -oE '[^ /]*(WebEngine|gstreamer|Multimedia|avcodec)[^ ]*' "/proc/$pid/maps" | sort -u | sed 's/^/  /' || true
