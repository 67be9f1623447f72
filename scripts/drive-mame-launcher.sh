#!/usr/bin/env bash
# Drives the real launcher under Xvfb through the MAME adapter and Debian's real MAME, as a
# player would: a game with its ROM set runs and ends with no message; with one file of the set
# removed, the message names that file; with no game chosen, it gives the adapter's line.
# ROM sets are empty files made from MAME's own list (build/make_rom_sets).
# Usage: scripts/drive-mame-launcher.sh [SCREENSHOT_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$root/build/mame-drive}")"
mkdir -p "$out"
TARVENOR_EXTRA_PACKAGES="mame xvfb xdotool imagemagick xauth" "$root/scripts/setup.sh" >/dev/null

work="$(mktemp -d)"
trap 'for pid in ${launcher:-} ${XVFB_PID:-}; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT
program="$work/program"
mkdir -p "$program" "$work/home/.mame"
cp -r "$root/build/bin/." "$program/"
"$program/use-mame.sh" >/dev/null
"$root/build/make_rom_sets" "$program/roms" ssf2 >/dev/null
# A short game, without sound: the player's own MAME settings are not touched.
printf 'seconds_to_run 4\nsound none\n' >"$work/home/.mame/mame.ini"
export HOME="$work/home"

source "$root/scripts/lib/display.sh"
start_xvfb "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
message_window() { xdotool search --onlyvisible --name '^Tarvenor$' 2>/dev/null | head -1 || true; }
start_launcher() {
    "$program/tarvenor" &
    launcher=$!
    window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
    sleep 0.5
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
run_game() { click 120 388; }   # Command1, "Run This Game"
# Waits, up to 20 s, until MAME has ended and the launcher's message is on screen.
wait_for_message() {
    for _ in $(seq 200); do
        if ! pgrep -x mame >/dev/null && [[ -n "$(message_window)" ]]; then
            sleep 1
            return 0
        fi
        sleep 0.1
    done
}

start_launcher
click 100 79   # the first title: Super Street Fighter II (ssf2)
run_game
for _ in $(seq 100); do pgrep -x mame >/dev/null && break; sleep 0.1; done
sleep 2
import -window root "$out/run-mame-playing.png"
for _ in $(seq 150); do pgrep -x mame >/dev/null || break; sleep 0.1; done
sleep 1
[[ -z "$(message_window)" ]] || fail "a message after a game that ran and ended well"
grep -q "Average speed" "$program/emulator.log" || fail "MAME did not run the machine"
import -window root "$out/run-mame-back.png"

rm "$program/roms/ssf2/ssfe.04"
run_game
wait_for_message
box="$(message_window)"
if [[ -z "$box" ]]; then
    fail "no message for a missing ROM file"
else
    import -window root "$out/run-failure-missing-file.png"
    xdotool key --window "$box" Return
fi
grep -q "ssfe.04 NOT FOUND" "$program/emulator.log" || fail "the log does not name the missing file"
kill "$launcher"; wait "$launcher" 2>/dev/null || true

start_launcher   # nothing is chosen at start-up
run_game
wait_for_message
[[ -n "$(message_window)" ]] || fail "no message when no game was chosen"
import -window root "$out/run-failure-no-game.png"
grep -q "No game chosen" "$program/emulator.log" || fail "the adapter's line is not in the log"

echo "screenshots in $out"
((failures == 0)) || exit 1
echo "the launcher ran MAME through the adapter: a game, a missing file and no game all as expected"
