#!/usr/bin/env bash
# Builds Tarvenor and runs every test, the format check included.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
if command -v clang-format >/dev/null; then
    (cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror)
fi
cd "$root/build"
# Tests labelled "peer" run real outside programs; scripts/check-wine.sh and check-mame.sh run them.
ctest --output-on-failure -j2 -LE peer
