#!/usr/bin/env bash
# Screenshots of a MAME snapshot in the preview, in English and Japanese, with the preview's tip
# telling where it came from: the launcher runs MAME through the adapter, mame.ini keeps the
# snapshots in ~/.mame/snap, and ssf2 has two of them there (the newer shows). The snapshots are
# drawn here, stand-ins for what F12 in MAME saves.
# Usage: scripts/screenshot-previews.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}"

program="$work/program"
mkdir -p "$program"
cp -r "$root/build/bin/." "$program/"
export XDG_STATE_HOME="$work/state" HOME="$work/home"
mkdir -p "$HOME/.mame/snap/ssf2"
printf 'snapshot_directory $HOME/.mame/snap\n' >"$HOME/.mame/mame.ini"
convert -size 384x224 gradient:gray20-gray40 \
    "$HOME/.mame/snap/ssf2/0000.png"
convert -size 384x224 gradient:navy-darkorange -font DejaVu-Sans -fill white -pointsize 26 -gravity center \
    -annotate 0 'ssf2  snapshot 0001' "$HOME/.mame/snap/ssf2/0001.png"
ln -sf cps2mame-mame "$program/cps2mame.exe"

for language in english nihongo; do
    printf '[General]\r\nlanguage=%s.dat\r\n' "$language" >"$program/tarvenor.cfg"
    launch_at_corner "$program"
    # The pointer resting on the first title's picture until the tip shows.
    sleep 1
    xdotool mousemove --window "$window" 300 140
    sleep 0.2
    xdotool mousemove --window "$window" 304 141
    sleep 1.5
    import -window root -crop 1024x460+0+0 "$out/preview-snapshot-$language.png"
    echo "$out/preview-snapshot-$language.png"
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
    launcher=
done
