#!/usr/bin/env bash
# Builds the release archive, tarvenor-<version>-linux-x86_64.tar.gz, in Release mode in
# build-release/, and prints its path on the last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" >/dev/null
build="$root/build-release"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARVENOR_DEVELOPER_TARGETS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
fi
cmake --build "$build" >/dev/null
(cd "$build" && cpack >/dev/null)
ls "$build"/release/tarvenor-*-linux-x86_64.tar.gz | tail -1
