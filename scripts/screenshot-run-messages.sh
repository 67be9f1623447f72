#!/usr/bin/env bash
# Screenshots of what a player is told when a Run goes wrong, with stand-in emulators: a program
# that fails with a line on standard error (in English, German and Japanese), one killed by a
# signal, a set the game list knows is missing, a 32-bit Windows program without Wine's 32-bit
# part and a 64-bit one that fails (when Wine and MinGW are installed), and settings that cannot
# be saved or that another user keeps locked. scripts/drive-mame-launcher.sh takes those of the
# real MAME.
# Usage: scripts/screenshot-run-messages.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}"

# shot NAME SETUP: a fresh program folder, SETUP run in it, the first title chosen, Run pressed,
# and the screen taken once the message shows.
shot() {
    local name="$1" setup="$2" program="$work/$1"
    mkdir -p "$program"
    cp -r "$root/build/bin/." "$program/"
    (cd "$program" && eval "$setup")
    "$program/tarvenor" 2>/dev/null &
    launcher=$!
    window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
    sleep 0.5
    xdotool mousemove --window "$window" 100 79 click 1
    sleep 0.3
    xdotool mousemove --window "$window" 120 388 click 1
    # A Windows program through a new Wine prefix takes a while to fail.
    for _ in $(seq 900); do
        xdotool search --onlyvisible --name '^Tarvenor$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 0.5
    import -window root "$out/$name.png"
    echo "$out/$name.png"
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
}

standin() { printf '#!/bin/sh\n%s\n' "$1" >cps2mame.exe && chmod +x cps2mame.exe; }
language() { printf '[General]\r\nlanguage=%s\r\n' "$1" >tarvenor.cfg; }
# A roms folder the game list can read, without the first title's set.
without_ssf2() { mkdir -p roms/ssf2a; }
mame_like="echo 'ssf2.03c NOT FOUND (tried in ssf2)' >&2; echo 'Required files are missing, the machine cannot be run.' >&2; exit 2"
shot run-failure-exit-status "standin \"echo 'cps2mame: cannot open the sound device' >&2; exit 3\""
shot run-failure-exit-status-deutsch "language deutsch.dat; standin \"echo 'cps2mame: cannot open the sound device' >&2; exit 3\""
shot run-failure-missing-set "without_ssf2; standin \"$mame_like\""
shot run-failure-missing-set-nihongo "language nihongo.dat; without_ssf2; standin \"$mame_like\""
shot run-failure-missing-set-deutsch "language deutsch.dat; without_ssf2; standin \"$mame_like\""
shot run-failure-signal "standin 'kill -SEGV \$\$'"
for lang in deutsch nihongo; do
    shot "run-failure-signal-$lang" "language $lang.dat; standin 'kill -SEGV \$\$'"
done
shot run-settings-not-saved "standin 'sleep 1'; chmod 0444 tarvenor.cfg"
# Another user, who may only read the settings, keeps a reader's lock on them.
read_locked() {
    chmod 755 . && chmod 644 tarvenor.cfg
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import fcntl, time
settings = open("tarvenor.cfg", "rb")
fcntl.lockf(settings, fcntl.LOCK_SH)
time.sleep(60)' &
    sleep 0.3
}
if [[ $(id -u) -eq 0 ]]; then
    shot run-settings-held-by-other "standin 'sleep 1'; read_locked"
    for lang in deutsch nihongo; do
        shot "run-settings-held-by-other-$lang" "language $lang.dat; standin 'sleep 1'; read_locked"
    done
fi
if command -v wine >/dev/null && command -v i686-w64-mingw32-gcc >/dev/null; then
    shot run-failure-wine32 "i686-w64-mingw32-gcc -o cps2mame.exe '$root/tests/peers/startup_recorder.c'"
fi
if command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc >/dev/null; then
    shot run-failure-windows64 "echo 'int main(void) { return 3; }' >exit3.c && x86_64-w64-mingw32-gcc -o cps2mame.exe exit3.c"
fi
