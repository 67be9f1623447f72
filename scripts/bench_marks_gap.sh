#!/usr/bin/env bash
# The window's longest stall while the deep check works through every set the catalogue needs
# (92 zips made by forge_rom_sets, CRC-forged), with all 101 titles played, so every row has
# notes to tell; and how often the language file and the play history are opened meanwhile
# (a second run, under strace). Given the program folder of an earlier build, it is measured in
# the same run, on the same sets, turn about.
# Usage: scripts/bench_marks_gap.sh [ROUNDS [EARLIER_PROGRAM_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-3}"
earlier="${2:-}"
crowd="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"

# One folder per build, each with its own scanner and the same sets and played titles.
setUp() { # FOLDER BUILD_BIN
    mkdir -p "$1"
    cp -r "$2/." "$1/"
    ln -sfn "$work/roms" "$1/roms"
    ln -sfn "$root/build/bin/cps2mame-mame" "$1/cps2mame.exe"
}
"$root/build/forge_rom_sets" "$work/roms" forged catalogue
if [[ -n "$crowd" ]]; then
    "$root/build/forge_rom_sets" "$work/roms" "forged+$crowd" xmcota
fi
echo "$(ls "$work/roms" | wc -l) sets in roms/"
setUp "$work/now" "$root/build/bin"
# Every title played once before, kept in the history file both builds read.
"$root/build/bench/marks_bench" "$work/now" 1 --no-deep --played >/dev/null
builds=(now)
if [[ -n "$earlier" ]]; then
    setUp "$work/earlier" "$earlier"
    cp "$work/now/tarvenor-plays.cfg" "$work/earlier/"
    builds+=(earlier)
fi
bench() { # BUILD
    if [[ "$1" == now ]]; then echo "$root/build/bench/marks_bench"; else echo "$earlier/../bench/marks_bench"; fi
}
gap() { sed -n 's/.*longest gap between 10 ms ticks: \([0-9.]*\) ms.*/\1/p'; }
work() { sed -n "s/.*the window thread's most work between ticks: \([0-9.]*\) ms.*/\1/p"; }

declare -A gaps works
for ((i = 0; i < rounds; ++i)); do
    for build in "${builds[@]}"; do
        export XDG_STATE_HOME="$work/state-$build-$i"
        said="$("$(bench "$build")" "$work/$build" 1 --deep 2>/dev/null | tail -1)"
        gaps[$build]+="$(gap <<<"$said") "
        works[$build]+="$(work <<<"$said") "
    done
done
for build in "${builds[@]}"; do
    echo "$build: longest gap in each deep check (ms): ${gaps[$build]}"
    # On a loaded machine a gap may be another process's turn: the thread's own time tells
    # what the window did.
    echo "$build: the window thread's most work between two ticks (ms): ${works[$build]}"
done
for build in "${builds[@]}"; do
    export XDG_STATE_HOME="$work/state-$build-strace"
    strace -f -e trace=openat -o "$work/trace-$build" "$(bench "$build")" "$work/$build" 1 --deep \
        >/dev/null 2>&1 || true
    # The window's own process is the first in the trace; the scanners are its children.
    window="$(head -1 "$work/trace-$build" | cut -d' ' -f1)"
    opened() { grep -E "$1" "$work/trace-$build" | grep -v ENOENT | cut -d' ' -f1 |
        awk -v w="$window" '{ if ($1 == w) own++; else others++ } END { printf "%d by the window, %d by the scanners", own, others }'; }
    echo "$build: language file opened $(opened 'english\.dat"'), play history opened" \
        "$(opened 'tarvenor-plays\.cfg"') in a deep check"
done
