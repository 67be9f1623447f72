#!/usr/bin/env bash
# Starts the real launcher under Xvfb and saves screenshots of its windows.
# Usage: scripts/screenshot.sh OUTPUT_DIR [LANGUAGE_FILE]
# Without a language file the build's default settings are used, and the dialogs are taken too.
# Needs xvfb, xdotool and imagemagick (installed here when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:?output directory}")"
language="${2:-}"
mkdir -p "$out"

for package in xvfb xdotool imagemagick xauth; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        apt-get install -y -q "$package" >/dev/null
    fi
done
"$root/scripts/setup.sh" >/dev/null

# A private copy of the program directory, so that the build's settings stay as they are.
program="$(mktemp -d)"
# "kill 0" would end this whole process group: only started processes are named.
trap 'for pid in ${launcher:-} ${XVFB_PID:-}; do kill "$pid" 2>/dev/null || true; done; rm -rf "$program"' EXIT
cp -r "$root/build/bin/." "$program/"
if [[ -n "$language" ]]; then
    printf '[General]\r\nlanguage=%s\r\n' "$language" > "$program/tarvenor.cfg"
fi

source "$root/scripts/lib/display.sh"
start_xvfb "$program"

"$program/tarvenor" &
launcher=$!
window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
sleep 0.5

shot() { import -window "$1" "$out/$2.png"; echo "$out/$2.png"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }
find_window() {
    local id
    id="$(xdotool search --name "$1" 2>/dev/null | tail -1 || true)"
    [[ -n "$id" ]] || { echo "no window named $1" >&2; exit 1; }
    echo "$id"
}

tag="${language%.dat}"
tag="${tag:-default}"
shot "$window" "main-$tag"
click 100 90   # the first title of the game list
shot "$window" "main-selected-$tag"
if [[ -z "$language" || "$language" == english.dat ]]; then
    click 720 428; shot "$(find_window 'About Tarvenor')" "about"
    click 720 396; shot "$(find_window 'Languages...')" "language-chooser"
    click 332 348; shot "$(find_window 'Select Joystick$')" "joystick"
    "$root/build/snapshot_dialogs" "$program" "$out" && echo "$out/sound-card.png $out/sample-rate.png"
fi
