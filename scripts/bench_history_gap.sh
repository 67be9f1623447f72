#!/usr/bin/env bash
# The window's longest stall with a play history of 50 MB of junk around a few real records: at
# start, and across a play's save (a stand-in emulator that plays one second). Through Xvfb.
# Given the program folder of an earlier build, it is measured in the same run, turn about, on
# the same file. "floor" is this build with the records alone, without the junk: what the
# window costs on this machine anyway.
# Usage: scripts/bench_history_gap.sh [ROUNDS [EARLIER_PROGRAM_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-3}"
earlier="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME"

# 50 MB of junk lines inside the plays' section, after the records and favourites.
history="$work/tarvenor-plays.cfg"
records='[Favourites]\r\nssf2.0=1\r\n[Plays]\r\nssf2.0=3 300 2026-12-01\r\n'
{
    printf "$records"
    head -c 37500000 /dev/urandom | base64 -w 76 | sed 's/$/\r/'
} >"$history"
echo "history: $(du -m "$history" | cut -f1) MB"

setUp() { # FOLDER BUILD_BIN
    mkdir -p "$1"
    cp -r "$2/." "$1/"
    printf '#!/bin/sh\nsleep 1\nexit 0\n' >"$1/cps2mame.exe"
    chmod +x "$1/cps2mame.exe"
}
builds=(floor now)
setUp "$work/floor" "$root/build/bin"
setUp "$work/now" "$root/build/bin"
if [[ -n "$earlier" ]]; then
    setUp "$work/earlier" "$earlier"
    builds+=(earlier)
fi
bench() { # BUILD
    if [[ "$1" != earlier ]]; then echo "$root/build/bench/history_bench"; else echo "$earlier/../bench/history_bench"; fi
}
declare -A load start save
for ((i = 0; i < rounds; ++i)); do
    for build in "${builds[@]}"; do
        if [[ "$build" == floor ]]; then
            printf "$records" >"$work/$build/tarvenor-plays.cfg"
        else
            cp "$history" "$work/$build/tarvenor-plays.cfg"
        fi
        line="$(xvfb-run -a "$(bench "$build")" "$work/$build" 2>/dev/null | tail -1)"
        load[$build]+="$(sed -n 's/^load: \([0-9.-]*\) ms.*/\1/p' <<<"$line") "
        start[$build]+="$(sed -n 's/.*at start: \([0-9.-]*\) ms.*/\1/p' <<<"$line") "
        save[$build]+="$(sed -n 's/.*save: \([0-9.-]*\) ms.*/\1/p' <<<"$line") "
    done
done
for build in "${builds[@]}"; do
    echo "$build: the window's load, before it shows (ms): ${load[$build]}"
    echo "$build: longest gap in the 3 s after it shows (ms): ${start[$build]}"
    echo "$build: longest gap across a play's save (ms): ${save[$build]}"
done
