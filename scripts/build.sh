#!/usr/bin/env bash
# Configures and builds Velmo. Usage: scripts/build.sh [build-dir] [extra cmake args...]
# VELMO_BUILD_TYPE picks the CMake build type (Debug by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
source "$root/scripts/steps.sh"
name=$(basename "$build")
step "$name: configure" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VELMO_BUILD_TYPE:-Debug}" "$@"
step "$name: build" cmake --build "$build" --parallel "$(nproc)"
