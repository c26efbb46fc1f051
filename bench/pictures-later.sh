#!/usr/bin/env bash
# How long a picture that takes long to decode keeps the real program, hidden (a login launch) on a private Xvfb
# server, from its next copy and from ending:
# - next copy: the picture is copied (as image/png, or as a copied file), a text 1 s after it; the time from the
#   text's copy until it is the history's newest item;
# - quitting: the picture is copied, and 1 s after it the program is asked to end (SIGTERM); the time until it has
#   ended, and whether the picture is in the history afterwards.
# The pictures: a 15000 × 15000 PNG (225 million pixels, under the 250 million cap) of 0.7 MB, and a 13000 × 13000
# one of noise rows. Not run by the tests. Needs xclip, sqlite3 and python3.
# Usage: bench/pictures-later.sh [program]   (default: build-rel/bin/velmo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-"$root/build-rel/bin/velmo"}
[[ -x $program ]] || { echo "build first: $program" >&2; exit 1; }
for tool in xclip sqlite3 python3 Xvfb dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

home=$(mktemp -d /tmp/velmo-pictures-later.XXXXXX)
xvfb_pid=""
velmo_pid=""
bus_pid=""
cleanup() {
    [[ -n $velmo_pid ]] && kill -KILL "$velmo_pid" 2>/dev/null || true
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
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
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="app.velmo.shell=true"
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

history="$home/data/Velmo/history.sqlite"
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f s", b - a }'; }
newest() { sqlite3 -readonly "$history" "SELECT preview FROM clips ORDER BY copied DESC LIMIT 1" 2>/dev/null || true; }
images() { sqlite3 -readonly "$history" "SELECT count(*) FROM clips WHERE kind IN ('image','file')" 2>/dev/null || echo 0; }
wait_for() { # wait_for <command> <seconds>
    local end=$(($(date +%s) + $2))
    until eval "$1"; do
        (($(date +%s) < end)) || return 1
        sleep 0.05
    done
}

# png <file> <side> <rows: zero|noise>: an RGB PNG of flat rows (compresses to little) or of rows of noise.
png() {
    python3 - "$@" <<'PY'
import os, struct, sys, zlib
out, side, rows = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
body = zlib.compressobj(9)
parts = []
row = b"\0" + (bytes(side * 3) if rows == "zero" else os.urandom(64) * (side * 3 // 64) + bytes(side * 3 % 64))
for _ in range(side):
    parts.append(body.compress(row))
parts.append(body.flush())
with open(out, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
    f.write(chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b""))
PY
}

launch() {
    rm -rf "$home/config" "$home/data" "$home/cache"
    mkdir -p "$home"/{config/Velmo,data/Velmo,cache}
    chmod 700 "$home/data/Velmo"
    printf '{"onboardingVersion": 1, "captureEnabled": true, "midnightDesignVersion": 2, "nightGlassIntroduced": true, "captureSound": false}\n' \
        >"$home/config/Velmo/settings.json"
    log="$home/run-$RANDOM.log"
    "$program" --login 2>"$log" &
    velmo_pid=$!
    wait_for 'grep -q "launched; hot key" "$log"' 60 || { echo "the program did not start" >&2; tail "$log" >&2; exit 1; }
    printf 'first text' | xclip -selection clipboard -i
    wait_for '[[ $(newest) == "first text" ]]' 60 || { echo "no capture" >&2; exit 1; }
}
stop() {
    [[ -n $velmo_pid ]] || return 0
    kill -TERM "$velmo_pid" 2>/dev/null || true
    wait "$velmo_pid" 2>/dev/null || true
    velmo_pid=""
}
copy_picture() { # copy_picture <file> <as: png|file>
    if [[ $2 == png ]]; then
        xclip -selection clipboard -t image/png -i "$1"
    else
        printf 'file://%s\r\n' "$1" | xclip -selection clipboard -t text/uri-list -i
    fi
}

png "$home/files/flat.png" 15000 zero
png "$home/files/noise.png" 13000 noise
for picture in flat noise; do
    file="$home/files/$picture.png"
    for as in png file; do
        name="$picture ($(stat -c %s "$file" | awk '{ printf "%.1f MB", $1 / 1e6 }')), copied as $as"
        launch
        copy_picture "$file" "$as"
        picture_copied=$(now)
        sleep 1 # the program has read the picture
        start=$(now)
        printf 'the next copy' | xclip -selection clipboard -i
        if wait_for '[[ $(newest) == "the next copy" ]]' 300; then
            echo "$name: the next copy, made 1 s after it, was stored $(since "$start") after it was made"
        else
            echo "$name: the next copy was not stored within 300 s"
        fi
        wait_for '(($(images) >= 1))' 300 || true
        echo "$name: the picture was stored $(since "$picture_copied") after its copy (read at the end)"
        stop

        launch
        copy_picture "$file" "$as"
        sleep 1
        start=$(now)
        kill -TERM "$velmo_pid"
        wait "$velmo_pid" 2>/dev/null || true
        velmo_pid=""
        echo "$name: asked to end 1 s after the copy, it ended $(since "$start") later; pictures kept: $(images)"
    done
done
