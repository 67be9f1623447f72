#!/usr/bin/env bash
# Runs the MAME adapter against Debian's real MAME: installs mame when it is missing, builds,
# and runs the peer tests (every catalogue romset, the launch's option combinations, and the
# launcher's verdict on each ROM set layout against -verifyroms).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVENOR_EXTRA_PACKAGES="mame" "$root/scripts/setup.sh"
cd "$root/build"
ctest --output-on-failure -L peer -R RealMame
# The real launcher under Xvfb, through the adapter, as a player runs it.
"$root/scripts/drive-mame-launcher.sh"
