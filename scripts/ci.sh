#!/usr/bin/env bash
# Everything CI checks, in order: includes follow the layer direction, the code is formatted, every test
# passes with warnings as errors under AddressSanitizer + UndefinedBehaviorSanitizer, every header (and on
# request every source) compiles on its own, the web helper and its page tests pass in a build without
# sanitizers (the web engine's processes carry none), the fuzz targets run clean for a short time, and the
# tests that run our own threads (store, pasteboard reader, key stream, capture, application model, file
# thumbnails, the shell's modules and picture helper) pass under ThreadSanitizer.
# Usage: scripts/ci.sh   (build trees: build-ci, build-web, build-fuzz and build-tsan at the repository root)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/steps.sh"
# A test whose tool is missing fails here instead of skipping (tests/support/RequiredTool.h), also when this script
# runs outside a CI service.
export CI=${CI:-true}
# Every step's wall and CPU time is printed as a table at the end, whether the run passes or not.
export VELMO_STEP_LOG
VELMO_STEP_LOG=$(mktemp /tmp/velmo-ci-steps.XXXXXX)
ci_start=$EPOCHREALTIME
ci_times() {
    echo "== time per step"
    step_table "$VELMO_STEP_LOG"
    awk -v s="$ci_start" -v e="$EPOCHREALTIME" -v c="$(step_children_cpu $$)" \
        'BEGIN { printf "%-46s %8.1f %8.1f\n", "whole run", e - s, c }'
    rm -f "$VELMO_STEP_LOG"
}
trap ci_times EXIT

step "install packages" "$root/scripts/install-deps.sh"

echo "== include direction"
step "include direction" python3 scripts/check-includes.py "$root"

echo "== clang-format"
step "clang-format" bash -c "find src tests bench fuzz -type f \\( -name '*.cpp' -o -name '*.h' \\) -print0 |
    xargs -0 --no-run-if-empty clang-format-14 --dry-run -Werror"

echo "== tests, AddressSanitizer + UndefinedBehaviorSanitizer"
# CI compiles each target as one unity batch, so that any two file-local names that collide show at once; the
# benchmarks are not built where they never run.
export VELMO_UNITY_BATCH_SIZE=0
asan=(-DVELMO_WERROR=ON -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF -DVELMO_UNITY_BATCH_SIZE="$VELMO_UNITY_BATCH_SIZE")
scripts/build.sh "$root/build-ci" "${asan[@]}"

# The unity batches would hide an include that a file forgot. Every header of src/ is compiled on its own, syntax
# only, with the flags of the tree just built less its sanitizers (a second or two of CPU a header). It needs only
# the configured tree, so it runs from here to the end of the run at the lowest priority: the test runs leave the
# cores idle much of the time (they wait on the X server and on timers), and it takes that time rather than its own
# minutes. Its result is printed and counted at the end. The full check, which compiles every source alone as
# well, costs about as much as the build itself, more than two cores leave room for within CI's time, so CI runs
# it only when asked (VELMO_CI_SELF_CONTAINED=1), in the foreground.
checks=$(mktemp -d /tmp/velmo-ci-checks.XXXXXX)
if [[ ${VELMO_CI_SELF_CONTAINED:-0} != 0 ]]; then
    echo "== every source and header compiles on its own"
    step "sources and headers compile alone" python3 scripts/check-self-contained.py "$root/build-ci"
else
    echo "== every header of src/ compiles on its own: started, beside the rest of the run"
    step "headers compile alone (beside the rest)" nice -n 19 \
        python3 scripts/check-self-contained.py --headers "$root/build-ci" src >"$checks/headers.log" 2>&1 &
    headers=$!
fi
# A run that ends early stops the check and says what it found so far.
headers_end() {
    if [[ -n ${headers:-} ]] && kill -0 "$headers" 2>/dev/null; then
        pkill -P "$headers" 2>/dev/null || true
        kill -- "$headers" 2>/dev/null || true
        echo "== every header of src/ compiles on its own: stopped with the run; its output so far:"
        cat "$checks/headers.log" 2>/dev/null || true
    fi
    rm -rf "$checks"
    ci_times
}
trap headers_end EXIT

# VELMO_CI_WHOLE=1 runs each test program once more whole, in a shuffled order (a test that leaves a window, a grab
# or a setting behind fails there), beside the tests one per process; the programs the ThreadSanitizer step runs
# whole already (shuffled) are left out here. It is off by default: with the whole runs this step took 5,310 CPU-s
# on a loaded machine, against about 2,200 for the tests one per process before them, more than two cores leave
# room for within CI's time.
whole_elsewhere=
if [[ ${VELMO_CI_TSAN:-1} != 0 ]]; then
    whole_elsewhere="^($(scripts/tsan.sh --programs | paste -sd'|'))\.whole\$"
fi
VELMO_TEST_BUILT=1 VELMO_TEST_WHOLE=${VELMO_CI_WHOLE:-0} VELMO_TEST_EXCLUDE="$whole_elsewhere" scripts/test.sh "$root/build-ci"

# VELMO_CI_WEB=0 leaves out the web helper's build without sanitizers and the page tests that drive it.
if [[ ${VELMO_CI_WEB:-1} != 0 ]]; then
    echo "== web helper and page tests, without sanitizers"
    scripts/web-helper.sh "$root/build-web"
fi

# The fuzz targets build with clang and run each for a short time from their seeds (VELMO_CI_FUZZ=0 skips them).
if [[ ${VELMO_CI_FUZZ:-1} == 1 ]]; then
    echo "== fuzz targets, a short run each from their seeds"
    scripts/fuzz.sh "$root/build-fuzz"
fi

# VELMO_CI_TSAN=0 leaves the ThreadSanitizer run out (on a fresh machine it adds its own build, then about
# 6 minutes of tests).
if [[ ${VELMO_CI_TSAN:-1} != 0 ]]; then
    echo "== threaded tests, ThreadSanitizer"
    scripts/tsan.sh "$root/build-tsan"
fi

if [[ -n ${headers:-} ]]; then
    echo "== every header of src/ compiles on its own"
    rc=0
    wait "$headers" || rc=$?
    headers=
    cat "$checks/headers.log"
    exit "$rc"
fi
