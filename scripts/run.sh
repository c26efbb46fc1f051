#!/usr/bin/env bash
# Installs what is missing, builds and starts Velmo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
VELMO_BUILD_TYPE=${VELMO_BUILD_TYPE:-RelWithDebInfo} "$root/scripts/build.sh" "$root/build-run" -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF
exec "$root/build-run/src/shell/velmo" "$@"
