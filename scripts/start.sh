#!/usr/bin/env bash
# Builds Tarvenor and starts it from its program directory in the build tree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
exec "$root/build/bin/tarvenor"
