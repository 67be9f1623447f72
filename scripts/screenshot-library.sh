#!/usr/bin/env bash
# Screenshots of the game list as the player's library, in English and Japanese: the list's menu
# opened with the Menu key on a favourite, and the favourites view with its stars.
# Usage: scripts/screenshot-library.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}"

program="$work/program"
mkdir -p "$program/roms"
cp -r "$root/build/bin/." "$program/"
export XDG_STATE_HOME="$work/state" HOME="$work/home"
# Another emulator: an archive in roms/ is all that makes a title playable.
printf '#!/bin/sh\n' >"$program/cps2mame.exe"
chmod +x "$program/cps2mame.exe"
for set in ssf2 ddtod sfa mvc sfa3 vsav; do printf 'x' >"$program/roms/$set.zip"; done


for language in english nihongo; do
    printf '[General]\r\nlanguage=%s.dat\r\n' "$language" >"$program/tarvenor.cfg"
    # Four favourites, some of them played.
    printf '[Plays]\r\nddtod.5=3 3600 2026-12-12\r\nmvc.91=7 9000 2026-12-13\r\n[Favourites]\r\nddtod.5=1\r\nsfa.31=1\r\nmvc.91=1\r\nvsav.54=1\r\n' \
        >"$program/tarvenor-plays.cfg"
    rm -rf "$XDG_STATE_HOME"
    start_launcher "$program"
    sleep 0.5
    # The sixth title (row 5, a favourite), then its menu from the keyboard.
    xdotool mousemove --window "$window" 100 144 click 1
    sleep 1
    xdotool key --window "$window" Menu
    sleep 1
    import -window root -crop 780x470+0+0 "PNG8:$out/library-menu-$language.png"
    echo "$out/library-menu-$language.png"
    # Show favourites: down past Favourite and Show all games, then Return.
    xdotool key Down Down Down Return
    sleep 1
    import -window root -crop 780x470+0+0 "PNG8:$out/library-favourites-$language.png"
    echo "$out/library-favourites-$language.png"
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
done
