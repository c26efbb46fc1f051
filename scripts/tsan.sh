#!/usr/bin/env bash
# Builds the tests that run our own threads (the store's writer thread, the pasteboard reader, the key
# stream, file thumbnails made on Qt's thread pool, the model's drag preparation workers, the link fetch
# workers and their name lookups, the modules the shell loads and the picture helper that runs them) with
# ThreadSanitizer and runs them, the X11 ones on a private Xvfb server. The thumbnails' and the shell's threaded
# tests are programs of their own (tests/cards/threads, tests/shell/threads), so no UI library is built here.
# Ends with the list of the test binaries that failed, so that a log cut at its head still says what failed.
# Suppressions: tests/tsan.supp.
# Each test program runs whole, in a shuffled order whose seed its log prints (--gtest_random_seed=<seed> repeats it);
# CI runs these programs whole only here (scripts/ci.sh leaves out their whole runs under AddressSanitizer).
# Usage: scripts/tsan.sh [build-dir]; scripts/tsan.sh --programs names the test programs it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Three lanes side by side: the two longest programs without X (the store's and the application model's, each
# about a minute and a half of CPU) each with a few short ones, and the X11 tests, which run one after the other.
store_lane=(tests/store/store_tests tests/capture/capture_tests tests/cards/threads/cards_threads_tests)
model_lane=(tests/app/app_tests tests/shell/threads/shell_threads_tests tests/web/web_tests)
x11_lane=(tests/capture/capture_x11_tests tests/capture/capture_private_x11_tests
          tests/platform/x11/platform_x11_x11_tests tests/platform/x11/platform_x11_private_x11_tests)
if [[ ${1:-} == --programs ]]; then
    for exe in "${store_lane[@]}" "${model_lane[@]}" "${x11_lane[@]}"; do
        basename "$exe"
    done
    exit 0
fi
build=${1:-"$root/build-tsan"}

targets=(store_tests store_writer capture_tests capture_x11_tests capture_private_x11_tests platform_x11_x11_tests
         platform_x11_private_x11_tests velmo_lineedit_helper
         clipboard_test_owner cards_threads_tests app_tests shell_threads_tests web_tests velmo_media velmo_pdf velmo_ai
         velmo-picture-helper)
source "$root/scripts/steps.sh"
name=$(basename "$build")
step "$name: configure" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMO_TSAN=ON \
    -DVELMO_WERROR=ON -DVELMO_BENCH=OFF \
    ${VELMO_UNITY_BATCH_SIZE:+-DVELMO_UNITY_BATCH_SIZE=$VELMO_UNITY_BATCH_SIZE}
step "$name: build" cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

runtime=$(mktemp -d /tmp/velmo-tsan-runtime.XXXXXX)
chmod 700 "$runtime"
# Debian's Qt and GLib are not instrumented: what they read and write through the intercepted C library
# (malloc, memcpy, an eventfd's write) is left out, while the pthread locks they take still order ours.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"

cd "$build"
logs=$(mktemp -d /tmp/velmo-tsan-logs.XXXXXX)
trap 'rm -rf "$runtime" "$logs"' EXIT

# run_lane <lane> <platform> <binary>...: runs the binaries one after the other, each one's output into its
# own log; the name of a binary that fails goes to the lane's list of failures.
run_lane() {
    local lane=$1 platform=$2 exe
    shift 2
    mkdir -p "$logs/$lane"
    export XDG_RUNTIME_DIR="$runtime/$lane"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    for exe in "$@"; do
        local log="$logs/$lane/$(basename "$exe").log"
        if [[ $platform == xcb ]]; then
            QT_QPA_PLATFORM=xcb step "$name: $(basename "$exe")" \
                xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" dbus-run-session -- "./$exe" \
                --gtest_shuffle >"$log" 2>&1 || echo "$exe" >>"$logs/failed"
        else
            QT_QPA_PLATFORM=offscreen step "$name: $(basename "$exe")" "./$exe" --gtest_shuffle >"$log" 2>&1 ||
                echo "$exe" >>"$logs/failed"
        fi
    done
}

run_lane store offscreen "${store_lane[@]}" &
run_lane model offscreen "${model_lane[@]}" &
run_lane x11 xcb "${x11_lane[@]}" &
wait

for log in "$logs"/*/*.log; do
    echo "-- $(basename "$log" .log)"
    cat "$log"
done
if [[ -s $logs/failed ]]; then
    while read -r exe; do
        echo "tsan.sh: FAILED $exe"
    done <"$logs/failed"
    exit 1
fi
echo "tsan.sh: every test binary passed"
