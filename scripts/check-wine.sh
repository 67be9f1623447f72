#!/usr/bin/env bash
# Runs the launcher's start of a real Windows program through a real Wine: installs Wine and the
# MinGW compiler when they are missing, builds, and runs the peer test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVENOR_EXTRA_PACKAGES="wine wine64 gcc-mingw-w64-x86-64 gcc-mingw-w64-i686" "$root/scripts/setup.sh"
# A prefix of the build's own, so that a player's ~/.wine is never touched by the test.
export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
cd "$root/build"
ctest --output-on-failure -L peer -R RealWine
