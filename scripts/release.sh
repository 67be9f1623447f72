#!/usr/bin/env bash
# Builds the release in Release mode in build-release/: the archive,
# tarvenor-<version>-linux-x86_64.tar.gz, and the Debian package, tarvenor_<version>_amd64.deb,
# whose Depends dpkg-shlibdeps computes. Prints the archive's path on the line before the last and
# the package's on the last.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVENOR_EXTRA_PACKAGES="dpkg-dev file ${TARVENOR_EXTRA_PACKAGES:-}" \
    "$root/scripts/setup.sh" >/dev/null
build="$root/build-release"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARVENOR_DEVELOPER_TARGETS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
fi
cmake --build "$build" >/dev/null
rm -f "$build"/release/tarvenor-*-linux-x86_64.tar.gz "$build"/release/tarvenor_*_amd64.deb
(cd "$build" && cpack >/dev/null)
ls "$build"/release/tarvenor-*-linux-x86_64.tar.gz | tail -1
ls "$build"/release/tarvenor_*_amd64.deb | tail -1
