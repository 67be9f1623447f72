#!/usr/bin/env bash
# Screenshots of the game list with its ROM marks, in English and Japanese: a roms/ folder of
# empty-file sets for some games (build/make_rom_sets, from the installed MAME's -listxml), one
# clone without its parent, and the tip of a muted title, which also tells what was played.
# Usage: scripts/screenshot-rom-marks.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}" mame

program="$work/program"
mkdir -p "$program"
cp -r "$root/build/bin/." "$program/"
"$program/use-mame.sh" >/dev/null
"$root/build/make_rom_sets" "$program/roms" ssf2 ssf2j ddtod ddtodj ssf2t avsp qsound_hle >/dev/null
# A clone without its own files: its tip names what is missing.
"$root/build/make_rom_sets" "$program/roms" ssf2a >/dev/null
rm -f "$program/roms/ssf2a/"*.key
# What was played of it, as the launcher keeps it: 12 plays, 3 h 20 min, the last on 13 Dec 2026.
printf '[Plays]\r\nssf2a.1=12 12000 2026-12-13\r\n' >"$program/tarvenor-plays.cfg"

for language in english nihongo; do
    printf '[General]\r\nlanguage=%s.dat\r\n' "$language" >"$program/tarvenor.cfg"
    "$program/tarvenor" 2>/dev/null &
    launcher=$!
    window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
    sleep 1.5
    # The second title, ssf2a, chosen, and the pointer resting on it: its tip shows.
    xdotool mousemove --window "$window" 100 92 click 1
    sleep 0.3
    xdotool mousemove --window "$window" 104 93
    sleep 2
    import -window root "$out/rom-marks-$language.png"
    echo "$out/rom-marks-$language.png"
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
done
