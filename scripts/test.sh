#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: tests run inside their own D-Bus session on a
# private Xvfb server, so the X11 tests meet real foreign clients (xclip, xdotool). The test main pins the rest
# of the surroundings for each test program (tests/support/TestEnvironment.h: the suite's fonts, the locale,
# private home and XDG folders, a session bus of its own); the same pins are set here for what ctest itself
# starts, and the session bus around the run starts no desktop service either.
# Usage: scripts/test.sh [build-dir] [extra cmake args...]
# VELMO_TEST_FILTER=regex runs only the ctest tests whose names match (ctest -R), in the same surroundings, e.g.
#   VELMO_TEST_BUILT=1 VELMO_TEST_FILTER='^AIAssistantService\.' scripts/test.sh build
# Each test program is also a test of its own, "<program>.whole" (labelled whole): the program run as a developer
# runs it, every test in one process in a shuffled order whose seed it prints. They run when VELMO_TEST_WHOLE=1 asks
# (beside the rest) or VELMO_TEST_WHOLE=only (alone), e.g.
#   VELMO_TEST_BUILT=1 VELMO_TEST_WHOLE=only VELMO_TEST_FILTER='^preview_tests\.whole$' scripts/test.sh build
# and the order of a failed run comes back with --gtest_shuffle --gtest_random_seed=<its seed>. VELMO_TEST_EXCLUDE=regex
# leaves out the tests whose names match (ctest -E).
# Under CI (CI=true) a test whose tool is missing fails and names the tool (tests/support/RequiredTool.h); elsewhere
# it is skipped, and ctest's summary lists the skipped tests, each naming its tool in its output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true

source "$root/scripts/steps.sh"

# VELMO_TEST_BUILT=1 takes the tree as built and leaves it untouched (CI builds it first, then checks its headers
# beside the tests).
if [[ ${VELMO_TEST_BUILT:-0} == 0 ]]; then
    step "install packages" "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh" "$build" "$@"
fi

runtime=$(mktemp -d /tmp/velmo-test-runtime.XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# ctest gives a test 300 s: a test program that hangs ends itself a little before, naming its threads.
export VELMO_TEST_DEADLINE=${VELMO_TEST_DEADLINE:-290}
export FONTCONFIG_FILE="$root/tests/support/fonts.conf" LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME SESSION_MANAGER

case ${VELMO_TEST_WHOLE:-0} in
0) select=(-LE whole) what=tests ;;
1) select=() what="tests and whole programs" ;;
only) select=(-L whole) what="whole programs" ;;
*)
    echo "test.sh: VELMO_TEST_WHOLE is 0, 1 or only" >&2
    exit 2
    ;;
esac

cd "$build"
step "$(basename "$build"): $what" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" \
    dbus-run-session --config-file="$root/tests/support/session-bus.conf" -- ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 600 \
    ${select[@]+"${select[@]}"} ${VELMO_TEST_FILTER:+-R "$VELMO_TEST_FILTER"} \
    ${VELMO_TEST_EXCLUDE:+-E "$VELMO_TEST_EXCLUDE"}
