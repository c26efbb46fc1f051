#!/usr/bin/env bash
# What a copy costs the real program, hidden (a login launch) on a private Xvfb server with a history of 1,500
# items:
# - CPU: the program's user and system time per captured text copy, with the copy notice on and with it off
#   (copies from xclip, one every VELMO_COPY_GAP seconds so that each notice runs its whole show and hide);
# - memory: the program's peak resident memory (VmHWM) after an 8000 × 8000 picture is copied, with the notice
#   on and off, for a PNG as most programs write it and for an interlaced one (python3 writes that);
# - the hidden program's resident memory after a video preview has been opened and closed (and after a second
#   one), beside the same after a plain show and hide of the shelf.
# Not run by the tests. Needs xclip, xdotool, sqlite3 and GStreamer's command-line tools (test packages).
# Usage: bench/copy-costs.sh [build-dir] [copies]   (a Release build: VELMO_BUILD_TYPE=Release scripts/build.sh build-rel)
# VELMO_COPY_COSTS=cpu,picture,video picks the parts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-rel"}
copies=${2:-30}
gap=${VELMO_COPY_GAP:-2.6}
parts=${VELMO_COPY_COSTS:-cpu,picture,video}
program="$build/bin/velmo"
seed="$build/bench/velmo_seed_history"
[[ -x $program && -x $seed ]] || { echo "build first: $program, $seed" >&2; exit 1; }
for tool in xclip xdotool sqlite3 gst-launch-1.0; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

home=$(mktemp -d /tmp/velmo-copy-costs.XXXXXX)
xvfb_pid=""
velmo_pid=""
bus_pid=""
cleanup() {
    [[ -n $velmo_pid ]] && kill "$velmo_pid" 2>/dev/null || true
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    fusermount3 -u "$home/runtime/doc" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home"/{runtime,tmp,files}
chmod 700 "$home/runtime"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r -u 3 display
export DISPLAY=":$display"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="${VELMO_LOGGING:-}app.velmo.shell=true;app.velmo.shelf.frames=true;app.velmo.preview.video=true"
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

history="$home/data/Velmo/history.sqlite"
load() { cut -d' ' -f1-3 /proc/loadavg; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# VELMO_SMAPS_DIR=<folder> keeps the program's memory map at the video figures, to see what is mapped.
keep_smaps() { [[ -z ${VELMO_SMAPS_DIR:-} ]] || cp "/proc/$velmo_pid/smaps" "$VELMO_SMAPS_DIR/$1.smaps"; }
status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$velmo_pid/status"; }
# User and system time of the whole process (its ended threads included), in clock ticks.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$velmo_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
count() { sqlite3 -readonly "$history" "SELECT count(*) FROM clips" 2>/dev/null || echo 0; }
wait_for_count() { # wait_for_count <n>: until the history holds n items (30 s at most)
    for _ in $(seq 1 600); do
        (($(count) >= $1)) && return 0
        sleep 0.05
    done
    echo "the copy was not captured (history holds $(count), waited for $1)" >&2
    exit 1
}
wait_for_log() { # wait_for_log <text> <occurrences>
    for _ in $(seq 1 600); do
        (($(grep -c "$1" "$log" || true) >= $2)) && return 0
        sleep 0.05
    done
    echo "no \"$1\" in the log" >&2
    tail "$log" >&2
    exit 1
}

# launch <copyToast true|false>: a fresh home with onboarding done and capture on, the program hidden.
launch() {
    stop
    rm -rf "$home/config" "$home/data" "$home/cache"
    mkdir -p "$home"/{config/Velmo,data/Velmo,cache}
    chmod 700 "$home/data/Velmo"
    printf '{"onboardingVersion": 1, "captureEnabled": true, "midnightDesignVersion": 2, "nightGlassIntroduced": true, "copyToast": %s, "captureSound": false}\n' \
        "$1" >"$home/config/Velmo/settings.json"
    "$seed" "$history" 1500 # below the history's item limit, so that each copy adds one
    log="$home/run-$1-$RANDOM.log"
    "$program" --login 2>"$log" &
    velmo_pid=$!
    wait_for_log "launched; hot key" 1
    sleep 6 # past the start-up's late tasks (the history's pages handed back at 3 s)
}
stop() {
    if [[ -n $velmo_pid ]]; then
        kill -TERM "$velmo_pid" 2>/dev/null || true
        wait "$velmo_pid" 2>/dev/null || true
        velmo_pid=""
    fi
}

copy_texts() { # CPU milliseconds per captured copy
    local before after items
    items=$(count)
    before=$(cpu_ticks)
    for ((i = 1; i <= copies; i++)); do
        printf 'Copied text %d: the quick brown fox jumps over the lazy dog' "$i" | xclip -selection clipboard -i >/dev/null 2>&1
        wait_for_count $((items + i))
        sleep "$gap"
    done
    after=$(cpu_ticks)
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v n="$copies" 'BEGIN { printf "%.1f", t * 1000 / hz / n }'
}

if [[ $parts == *cpu* ]]; then
    launch true
    with=$(copy_texts)
    launch false
    without=$(copy_texts)
    echo "CPU per captured text copy ($copies copies, one every $gap s): notice on ${with} ms, off ${without} ms (goal: on at most 8 ms, the notice's share at most 1 ms); load $(load)"
fi

# interlaced_png <file> <side>: an interlaced RGBA PNG of colour bands (as some programs write pictures), whose
# rows arrive in seven passes.
interlaced_png() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
out, side = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
band = 200
compress = zlib.compressobj(6)
idat = []
for x0, y0, dx, dy in passes:
    columns = range(x0, side, dx)
    for y in range(y0, side, dy):
        shade = (y * 255) // side
        row = bytearray(b"\0")
        for start in range(x0, side, band):
            count = len(range(start, min(start + band, side), dx)) if (start - x0) % dx == 0 else len([c for c in columns if start <= c < start + band])
            row += bytes(((start * 255) // side, shade, 128, 255)) * count
        idat.append(compress.compress(bytes(row)))
idat.append(compress.flush())
header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 1)
with open(out, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(idat)) + chunk(b"IEND", b""))
PY
}

if [[ $parts == *picture* ]]; then
    gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=8000,height=8000 ! pngenc \
        ! filesink location="$home/files/large.png"
    interlaced_png "$home/files/large-interlaced.png" 8000
    for picture in "$home/files/large.png" "$home/files/large-interlaced.png"; do
        for toast in true false; do
            launch "$toast"
            before=$(status_kib VmHWM)
            items=$(count)
            xclip -selection clipboard -t image/png -i "$picture" >/dev/null 2>&1
            wait_for_count $((items + 1))
            sleep 4 # the notice's picture and the item's thumbnail
            echo "8000 × 8000 picture (${picture##*/}, $(du -k "$picture" | cut -f1) KB) copied, notice $toast: peak RSS $(mb "$(status_kib VmHWM)") (before the copy $(mb "$before")); RSS now $(mb "$(status_kib VmRSS)") (goal with the notice: peak at most 100 MB)"
        done
    done
fi

if [[ $parts == *video* ]]; then
    video="$home/files/clip.webm"
    gst-launch-1.0 -q videotestsrc num-buffers=50 ! video/x-raw,width=640,height=360,framerate=10/1 ! vp8enc \
        ! webmmux ! filesink location="$video"
    launch true
    items=$(count)
    printf 'file://%s\n' "$video" | xclip -selection clipboard -t text/uri-list -i >/dev/null 2>&1
    wait_for_count $((items + 1))
    sleep 3
    # A show and hide of the shelf alone first: its own memory goes back 5 s after the hide.
    xdotool key alt+shift+space
    wait_for_log "shelf first frame" 1
    sleep 1
    xdotool key alt+shift+space
    sleep 9
    before=$(status_kib VmRSS)
    keep_smaps before-video
    # preview <n>: shows the shelf (its nth first frame), opens the bubble on the newest item, the video, and
    # closes the bubble and hides the shelf; the hidden shelf gives its memory back 5 s after the hide.
    preview() {
        xdotool key alt+shift+space
        wait_for_log "shelf first frame" "$1"
        sleep 1
        xdotool key space
        wait_for_log "a video is ready to play" $(($1 - 1))
        sleep 2
        xdotool key Escape
        sleep 1
        xdotool key alt+shift+space
        sleep 9
    }
    preview 2
    after=$(status_kib VmRSS)
    keep_smaps after-video
    preview 3
    again=$(status_kib VmRSS)
    echo "hidden RSS after a show and hide: $(mb "$before"); after a video preview opened, closed and the shelf hidden: $(mb "$after") (goal: within 10 MB of before); after a second one: $(mb "$again")"
fi
stop
