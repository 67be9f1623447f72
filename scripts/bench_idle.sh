#!/usr/bin/env bash
# Idle cost with no pad: the launcher, and the floor text window beside it, on one Xvfb display,
# left alone for SECONDS (60 unless told). Wake-ups are the context switches of all their threads
# (each wake-up is one), CPU is their user and system time. Programs named after the seconds are
# measured too, side by side (an earlier build's launcher, say).
# Usage: scripts/bench_idle.sh [SECONDS [PROGRAM...]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
TARVENOR_EXTRA_PACKAGES="xvfb" "$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
source "$root/scripts/lib/display.sh"
pids=()
trap 'for pid in "${pids[@]}" ${XVFB_PID:-}; do kill "$pid" 2>/dev/null || true; done; rm -rf "$program"' EXIT
start_xvfb "$program"
unset QT_QPA_PLATFORM

names=(floor launcher)
commands=("$root/build/bench/floor_text_window" "$program/tarvenor")
for extra in "$@"; do
    names+=("$(basename "$(dirname "$extra")")/$(basename "$extra")")
    commands+=("$extra")
done
for command in "${commands[@]}"; do
    (cd "$(dirname "$command")" && exec "$command") 2>/dev/null &
    pids+=($!)
done
# Start-up, the first frame, the ROM scan and the pads' start are over by then.
sleep 5

# snapshot PID: "tid switches" for each of its threads (each wake-up is a context switch).
snapshot() {
    for status in /proc/"$1"/task/*/status; do
        awk -v tid="$(basename "$(dirname "$status")")" \
            '/ctxt_switches/ {s += $2} END {print tid, s + 0}' "$status" 2>/dev/null || true
    done
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Sampled every second, so that a thread that ends (Qt's pool lets idle ones go) takes at most
# a second of its count with it.
declare -a woken t0 before
for i in "${!pids[@]}"; do
    woken[i]=0
    t0[i]="$(ticks "${pids[i]}")"
    before[i]="$(snapshot "${pids[i]}")"
done
for ((second = 0; second < seconds; second++)); do
    sleep 1
    for i in "${!pids[@]}"; do
        now="$(snapshot "${pids[i]}")"
        added="$(awk 'NR == FNR {was[$1] = $2; next} {d = $2 - ($1 in was ? was[$1] : 0); if (d > 0) s += d} END {print s + 0}' \
            <(echo "${before[i]}") <(echo "$now"))"
        woken[i]=$((woken[i] + added))
        before[i]="$now"
    done
done
hz="$(getconf CLK_TCK)"
printf 'idle for %d s, no pad:\n' "$seconds"
for i in "${!pids[@]}"; do
    t1="$(ticks "${pids[i]}")"
    awk -v name="${names[i]}" -v s="${woken[i]}" -v t="$((t1 - t0[i]))" -v secs="$seconds" \
        -v hz="$hz" -v threads="$(ls /proc/"${pids[i]}"/task | wc -l)" \
        'BEGIN { printf "  %-22s %6.2f wake-ups/s   %6.3f%% of a CPU   %d threads\n",
                 name, s / secs, 100 * t / hz / secs, threads }'
done
