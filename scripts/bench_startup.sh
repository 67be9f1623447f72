#!/usr/bin/env bash
# Measures how long the real launcher takes from start until its main window is mapped, under
# Xvfb, over several runs. Usage: scripts/bench_startup.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10}"
"$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$program/.display" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$program"' EXIT
for _ in $(seq 100); do [[ -s "$program/.display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$program/.display")"
times=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$program/tarvenor" 2>/dev/null &
    pid=$!
    # xdotool's own --sync waits half a second between looks; poll more often.
    until xdotool search --onlyvisible --name "Tarvenor Cps2Mame" >/dev/null 2>&1; do sleep 0.01; done
    end=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    times+=($(((end - start) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "start-up to visible window over %d runs: min %d ms, median %d ms, max %d ms\n", NR, a[1], a[int((NR+1)/2)], a[NR]}'
