#!/usr/bin/env bash
# Screenshots of the game list with its ROM marks, in English and Japanese: one picture per
# language, each tile a title's tip. Through the MAME adapter: a good set, one file missing, every
# checksum wrong, a file cut short, a clone without its parent, a renamed set kept under the
# catalogue's name, and the good set again once the deep check has read its data (the sets are
# made by forge_rom_sets from the table's sizes and CRCs, so their data cannot be MAME's; the deep
# check is held, as while a game runs, for the first tiles). Then the same folder for another
# emulator. The first tip also tells what was played.
# Usage: scripts/screenshot-rom-marks.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}" "zip unzip"
"$root/scripts/setup.sh" forge_rom_sets >/dev/null

program="$work/program"
mkdir -p "$program"
cp -r "$root/build/bin/." "$program/"
export XDG_STATE_HOME="$work/state" HOME="$work/home"
forge="$root/build/forge_rom_sets"
roms="$program/roms"
# Every set the catalogue needs, CRC-forged, so that the deep check has work before it comes to
# ssf2 (row 0, good); then ssf2a with one file left out (row 1); ddtod all zeros (row 5); ssf2t
# with a file cut short (row 9); avspj without its parent (row 14); vampa kept under the
# catalogue's name, where MAME looks for dstlka (row 19).
"$forge" "$roms" forged catalogue
"$forge" "$roms" zeros ddtod
rm "$roms/avsp.zip"
mv "$roms/dstlka.zip" "$roms/vampa.zip"
zip -qd "$roms/ssf2a.zip" "$(unzip -Z1 "$roms/ssf2a.zip" | head -1)"
mkdir -p "$work/cut" && (cd "$work/cut" && unzip -q "$roms/ssf2t.zip")
first="$(ls "$work/cut" | head -1)"
truncate -s 1000 "$work/cut/$first"
(cd "$work/cut" && zip -q "$roms/ssf2t.zip" "$first")
# What was played of ssf2, as the launcher keeps it: 12 plays, 3 h 20 min, the last on 13 Dec 2026.
printf '[Plays]\r\nssf2.0=12 12000 2026-12-13\r\n' >"$program/tarvenor-plays.cfg"

# tip ROW NAME: points at the row and keeps what shows, the tip with it.
tip() { shoot_tip "$1" "$work/$language-$2.png"; }

for language in english nihongo; do
    printf '[General]\r\nlanguage=%s.dat\r\n' "$language" >"$program/tarvenor.cfg"
    rm -rf "$XDG_STATE_HOME"
    ln -sf cps2mame-mame "$program/cps2mame.exe"
    launch_at_corner "$program"
    # The deep check is held, as while a game runs, so that MAME's own verdict shows first.
    for _ in $(seq 400); do
        pkill -STOP -f "tarvenor-rom-scan --deep" && break
        sleep 0.01
    done
    sleep 1
    tip 0 1-good
    tip 1 2-missing
    tip 5 3-checksum
    tip 9 4-length
    tip 14 5-parent
    tip 19 6-renamed
    pkill -CONT -f "tarvenor-rom-scan --deep" || true
    for _ in $(seq 600); do pgrep -f "tarvenor-rom-scan --deep" >/dev/null || break; sleep 0.1; done
    sleep 0.5
    tip 0 7-damaged
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true

    rm "$program/cps2mame.exe"
    printf '#!/bin/sh\n' >"$program/cps2mame.exe"
    chmod +x "$program/cps2mame.exe"
    launch_at_corner "$program"
    sleep 1.5
    tip 0 8-other-emulator
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
    rm "$program/cps2mame.exe"

    montage "$work/$language"-[1-8]-*.png -tile 2x4 -geometry +4+4 +dither -colors 256 \
        "PNG8:$out/rom-marks-$language.png"
    echo "$out/rom-marks-$language.png"
done
