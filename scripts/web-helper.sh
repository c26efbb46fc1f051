#!/usr/bin/env bash
# The web helper (velmo-web) links the web engine, whose own processes carry no sanitizer runtime, so the
# sanitizer builds leave it out and their page tests skip themselves. This builds it without sanitizers, with
# warnings as errors, and runs the tests that drive it: snapshots, the filtering proxy, the helper's life,
# and the live page in the preview bubble.
# Usage: scripts/web-helper.sh [build-dir]   (default: build-web at the repository root)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-web"}

source "$root/scripts/steps.sh"
name=$(basename "$build")
step "$name: configure" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMO_WERROR=ON \
    -DVELMO_BENCH=OFF \
    ${VELMO_UNITY_BATCH_SIZE:+-DVELMO_UNITY_BATCH_SIZE=$VELMO_UNITY_BATCH_SIZE}
step "$name: build" cmake --build "$build" --parallel "$(nproc)" \
    --target velmo-web velmo_web_seamed web_x11_tests live_page_x11_tests

runtime=$(mktemp -d /tmp/velmo-web-runtime.XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
# Chromium's sandbox cannot start for root (containers, CI); the helper then runs without it.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

cd "$build"
step "$name: page tests" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" dbus-run-session -- \
    bash -c 'tests/web/helper/web_x11_tests && tests/preview/helper/live_page_x11_tests'
