#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Velmo (Release) and starts it in the current X11 session.
# Usage: scripts/run.sh [velmo arguments...]   (for example --demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_RUN_BUILD:-"$root/build-rel"}
"$root/scripts/install-deps.sh"
VELMO_BUILD_TYPE=Release "$root/scripts/build.sh" "$build" -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF
exec "$build/bin/velmo" "$@"
