#!/usr/bin/env bash
# Installs whatever Debian packages are missing, then configures and builds Tarvenor: the targets
# named as arguments, or everything.
# Usage: scripts/setup.sh [TARGET...]
# Quick on a second run: nothing is installed twice and the build is incremental.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

packages=(
    cmake ninja-build g++ clang-format
    qt6-base-dev libgtest-dev libbenchmark-dev
    fonts-liberation2 fonts-comic-neue fonts-ipafont-gothic
    desktop-file-utils libglib2.0-bin libarchive-dev libzip-dev nettle-dev zlib1g-dev libsdl2-dev libxtst-dev
    pkg-config fuse3 libfuse3-dev
)
# Scripts that need a peer (Wine, MAME) or a tool add their packages here.
read -r -a extra <<<"${TARVENOR_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVENOR_WERROR="${TARVENOR_WERROR:-OFF}"
fi
if (($#)); then
    cmake --build "$build" --target "$@"
else
    cmake --build "$build"
fi
