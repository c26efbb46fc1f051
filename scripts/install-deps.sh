#!/usr/bin/env bash
# Installs the Debian 12 packages Velmo needs to build, run and test.
# Quick when everything is already present.
set -euo pipefail

BUILD_PKGS=(
    cmake ninja-build g++ pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-webengine-dev
    libsqlite3-dev libplist-dev libcurl4-openssl-dev
    libx11-dev libx11-xcb-dev libxcb1-dev libxcb-xfixes0-dev libxtst-dev libxfixes-dev libxi-dev
    libxkbcommon-dev libxkbcommon-x11-dev libxcb-res0-dev
    libgtest-dev libgmock-dev libbenchmark-dev libexpected-dev libpcre2-dev libpng-dev zlib1g-dev libpoppler-qt6-dev
)
TEST_PKGS=(
    xvfb xauth xdotool xclip dbus-daemon x11-xkb-utils
    libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    qt6-image-formats-plugins
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
    python3 sqlite3 clang-format-14 clang-14 libclang-rt-14-dev
    openbox fonts-dejavu-core adwaita-icon-theme x11-utils poppler-utils at-spi2-core trayer picom
)

missing=()
for p in "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: all packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
