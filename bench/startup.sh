#!/usr/bin/env bash
# Starts the real program on a private Xvfb server with a private home and a history of 2,000 items, and
# measures: the time from the spawn of the process (the launcher's monotonic clock just before exec) to the hot
# key being live, the resident memory once
# idle, and the CPU time used over 60 idle seconds; it also lists whether the web or video engines were
# loaded. Not run by the tests.
# The program is launched as a user launches it, which shows the shelf; VELMO_LAUNCH_ARGS=--login measures a
# login launch (the shelf stays hidden until the hot key). VELMO_APPEARANCE picks the look ("night" puts the
# turning ring on the focused card); VELMO_SEARCH_FIRST=1 types a search into the shown shelf and clears it
# again (xdotool) before the idle time is measured.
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
    rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$home"/{config/Velmo,data/Velmo,runtime,cache,tmp}
chmod 700 "$home/runtime" "$home/data/Velmo"
# Onboarding done and capture on, as for a user of some time.
printf '{"onboardingVersion": 1, "captureEnabled": true, "midnightDesignVersion": 2, "nightGlassIntroduced": true, "appearance": "%s"}\n' \
    "${VELMO_APPEARANCE:-system}" >"$home/config/Velmo/settings.json"
"$seed" "$home/data/Velmo/history.sqlite" 2000

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -u 3 display
export DISPLAY=":$display"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=xcb
# Log times on the monotonic clock, the one the launcher reads before exec.
export QT_LOGGING_RULES="app.velmo.shell=true" QT_MESSAGE_PATTERN='%{time boot} %{message}'
# A session bus of its own, as a desktop session has.
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

starts=()
for ((i = 1; i <= runs; i++)); do
    log="$home/run$i.log"
    spawned="$home/spawn$i"
    python3 -c 'import os, sys, time
open(sys.argv[1], "w").write("%.6f" % time.clock_gettime(time.CLOCK_MONOTONIC))
os.execv(sys.argv[2], sys.argv[2:])' "$spawned" "$program" "${launch_args[@]}" 2>"$log" &
    velmo_pid=$!
    for _ in $(seq 1 200); do
        grep -q "launched; hot key" "$log" 2>/dev/null && break
        sleep 0.05
    done
    line=$(grep "launched; hot key" "$log" || true)
    [[ -n $line ]] || { echo "run $i: did not start" >&2; cat "$log" >&2; exit 1; }
    ms=$(awk -v t0="$(cat "$spawned")" '{ printf "%d", ($1 - t0) * 1000 }' <<<"$line")
    starts+=("$ms")
    echo "run $i: hot key live after ${ms} ms ($(grep -o 'hot key [a-z]*' <<<"$line"))"
    if ((i < runs)); then
        kill -TERM "$velmo_pid"
        wait "$velmo_pid" || true
        velmo_pid=""
    fi
done

pid=$velmo_pid
sleep 5
if [[ ${VELMO_SEARCH_FIRST:-0} == 1 ]]; then
    # A search and its clearing: the first Escape clears the text, the second closes the box.
    xdotool type --delay 120 "ab"
    sleep 1
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    sleep 1
fi
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$idle"
after=$(ticks)
hz=$(getconf CLK_TCK)
sorted=$(printf '%s\n' "${starts[@]}" | sort -n)
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
echo "spawn to hot key live: median ${median} ms over $runs runs (goal: under 250 ms); load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "idle RSS: $((rss / 1024)) MB (${rss} kB; goal: under 33 MB)"
echo "CPU over ${idle} s idle: $(((after - before) * 1000 / hz)) ms (goal: none)"
engines=$(grep -ciE 'WebEngine|gstreamer|libav(codec|format)|Multimedia' "/proc/$pid/maps" || true)
echo "web/video engine mappings loaded: $engines"
grep -oE '[^ /]*(WebEngine|gstreamer|Multimedia|avcodec)[^ ]*' "/proc/$pid/maps" | sort -u | sed 's/^/  /' || true
