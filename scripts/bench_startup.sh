#!/usr/bin/env bash
# Start until the first frame is painted, the launcher against the floor text window, interleaved
# under Xvfb, as a median of ROUNDS (at least 9). Usage: scripts/bench_startup.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
TARVENOR_EXTRA_PACKAGES="xvfb" "$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
source "$root/scripts/lib/display.sh"
trap '[[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$program"' EXIT
start_xvfb "$program"
unset QT_QPA_PLATFORM
"$root/build/bench/startup_bench" "$program" "$root/build/bench/floor_text_window" "$rounds" 2>/dev/null
