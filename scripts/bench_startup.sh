#!/usr/bin/env bash
# Start until the first frame is painted, the launcher against the floor text window, interleaved
# under Xvfb, as a median of ROUNDS (at least 9). Usage: scripts/bench_startup.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
TARVENOR_EXTRA_PACKAGES="xvfb" "$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$program/.display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$program"' EXIT
for _ in $(seq 100); do [[ -s "$program/.display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$program/.display")"
unset QT_QPA_PLATFORM
"$root/build/bench/startup_bench" "$program" "$root/build/bench/floor_text_window" "$rounds" 2>/dev/null
