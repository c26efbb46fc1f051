#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# each for a short time from its committed seeds (which hold every input that once made one fail).
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-fuzz"}
seconds=${2:-${VELMO_FUZZ_SECONDS:-20}}

source "$root/scripts/steps.sh"
name=$(basename "$build")
CC=clang-14 CXX=clang++-14 step "$name: configure" cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_FUZZ=ON -DVELMO_SANITIZE=ON -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF \
    ${VELMO_UNITY_BATCH_SIZE:+-DVELMO_UNITY_BATCH_SIZE=$VELMO_UNITY_BATCH_SIZE}
step "$name: build" cmake --build "$build" --target velmo_fuzzers --parallel "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/velmo-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The targets run side by side, as many at once as there are cores; each one's output goes to its own log,
# printed whole when it fails and by its last lines when it runs clean.
run_target() {
    local name=$1 seeds=$2 rc=0
    mkdir -p "$work/$name"
    # New inputs go to the scratch folder; the seeds are read, never written.
    step "$name: run" "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1 || rc=$?
    echo "$rc" >"$work/$name.rc"
}
names=()
for seeds in "$root"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    while (($(jobs -rp | wc -l) >= $(nproc))); do
        wait -n || true
    done
    echo "== $name: ${seconds}s"
    run_target "$name" "$seeds" &
    names+=("$name")
done
wait
failed=0
for name in "${names[@]}"; do
    if [[ $(cat "$work/$name.rc") == 0 ]]; then
        echo "== $name: clean"
        tail -n 2 "$work/$name.log"
    else
        echo "== $name: FAILED"
        cat "$work/$name.log"
        failed=1
    fi
done
exit "$failed"
