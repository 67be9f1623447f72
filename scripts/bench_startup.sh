#!/usr/bin/env bash
# Start until the first frame is painted, the launcher against the floor text window, interleaved
# under Xvfb, as a median of ROUNDS (at least 9). Given the program folder of an earlier build,
# the launcher is also timed against that build's launcher, in the same way.
# Usage: scripts/bench_startup.sh [ROUNDS [EARLIER_PROGRAM_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
earlier="${2:-}"
TARVENOR_EXTRA_PACKAGES="xvfb" "$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
source "$root/scripts/lib/display.sh"
trap '[[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$program"' EXIT
start_xvfb "$program"
unset QT_QPA_PLATFORM
"$root/build/bench/startup_bench" "$program" "$root/build/bench/floor_text_window" "$rounds" 2>/dev/null
if [[ -n "$earlier" ]]; then
    echo "against the earlier build in $earlier (its launcher stands where the floor stood):"
    "$root/build/bench/startup_bench" "$program" "$earlier/tarvenor" "$rounds" 2>/dev/null
fi
