#!/usr/bin/env bash
# Builds Tarvenor and starts it from its program directory in the build tree. Only what the
# program directory holds is built (the launcher, its language check, the MAME adapter and the
# files beside them); scripts/check.sh builds the tests and benchmarks too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" tarvenor tarvenor-rom-scan tarvenor-snapshot-reader tarvenor-log-keeper tarvenor-langcheck cps2mame-mame use_mame_script
exec "$root/build/bin/tarvenor"
