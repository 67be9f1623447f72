#!/usr/bin/env bash
# Screenshots of the focus mark, reached from the keyboard as a player would: on the cyan "Run
# This Game" button, on a resolution option button, and on the joystick dialog's option and
# its cyan OK button.
# Each picture is the control and its surroundings, enlarged twice.
# Usage: scripts/screenshot-focus-marks.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}"
unset QT_QPA_PLATFORM
cp -r "$root/build/bin/." "$work/"
"$work/tarvenor" 2>/dev/null &
launcher=$!
window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
sleep 0.5
# No window manager here: the launcher's window is given the keyboard directly.
xdotool windowfocus "$window"
sleep 0.3

# shot WINDOW NAME WIDTHxHEIGHT+X+Y: the part of the window, enlarged.
shot() {
    import -window "$1" "$work/whole.png"
    convert "$work/whole.png" -crop "$3" +repage -scale 200% "$out/$2.png"
    echo "$out/$2.png"
}
# The focus starts on the checked resolution option; one Tab takes it to "Run This Game".
shot "$window" focus-option-button 190x60+450+70
xdotool key Tab
sleep 0.3
shot "$window" focus-run-button 230x50+20+365
# The joystick dialog opened with the mouse: the focus is on its checked option; one Tab takes
# it to OK, past the rest of the group.
xdotool mousemove --window "$window" 332 348 click 1
sleep 0.5
dialog="$(xdotool search --name 'Select Joystick$' | tail -1)"
xdotool windowfocus "$dialog"
sleep 0.3
whole="$(xdotool getwindowgeometry "$dialog" | awk '/Geometry/ {print $2 "+0+0"}')"
shot "$dialog" focus-dialog-option "$whole"
xdotool key Tab
sleep 0.3
shot "$dialog" focus-dialog-ok "$whole"
