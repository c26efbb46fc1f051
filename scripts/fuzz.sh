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
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_FUZZ=ON -DVELMO_SANITIZE=ON -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF
step "$name: build" cmake --build "$build" --target velmo_fuzzers --parallel "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/velmo-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
for seeds in "$root"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    echo "== $name: ${seconds}s"
    mkdir -p "$work/$name"
    # New inputs go to the scratch folder; the seeds are read, never written.
    step "$name: run" "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$work/" "$work/$name" "$seeds"
done
