#!/usr/bin/env bash
# Screenshots of the tips of two titles whose set ended the ROM scanner twice, in English and
# Japanese: ssf2 (its own set) and ssf2a (a clone that needs it). The scanner in the program
# folder is wrapped so that it dies, as if killed, whenever it opens ssf2.zip, until the launcher
# tells it to leave that place out; the other sets are marked as usual.
# Usage: scripts/screenshot-scanner-ends.sh OUTPUT_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/display.sh"
prepare_screenshots "${1:-}"
"$root/scripts/setup.sh" forge_rom_sets >/dev/null

program="$work/program"
mkdir -p "$program"
cp -r "$root/build/bin/." "$program/"
# No cache can be kept (the state folder is a file): the wrapped scanner below is killed a moment
# after it names ssf2.zip, and one that went on to keep what it listed would not open it again.
export XDG_STATE_HOME="$work/state" HOME="$work/home"
touch "$XDG_STATE_HOME"
"$root/build/forge_rom_sets" "$program/roms" forged ssf2 ddtod qsound_hle
ln -sf cps2mame-mame "$program/cps2mame.exe"
mv "$program/tarvenor-rom-scan" "$program/tarvenor-rom-scan.real"
cat >"$program/tarvenor-rom-scan" <<'WRAP'
#!/usr/bin/env python3
import os, signal, subprocess, sys
real = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tarvenor-rom-scan.real")
scanner = subprocess.Popen([real] + sys.argv[1:], stdout=subprocess.PIPE)
dies = "--leave-out" not in sys.argv
# Each record as it comes: its length on a line, then its bytes.
while length := scanner.stdout.readline():
    record = scanner.stdout.read(int(length))
    os.write(1, length + record)
    if dies and record.startswith(b"TARVENOR ROM SCAN PROGRESS") and b"/ssf2.zip" in record:
        scanner.kill()
        os.kill(os.getpid(), signal.SIGKILL)
sys.exit(scanner.wait())
WRAP
chmod +x "$program/tarvenor-rom-scan"

tip() { shoot_tip "$1" "$work/$language-$2.png" 1024x300+0+0; }

for language in english nihongo; do
    printf '[General]\r\nlanguage=%s.dat\r\n' "$language" >"$program/tarvenor.cfg"
    launch_at_corner "$program"
    # Two deaths, a second's wait and two more: the third start leaves ssf2.zip out.
    for _ in $(seq 200); do
        [[ $(pgrep -c -f "tarvenor-rom-scan.real --leave-out" || true) -gt 0 ]] && break
        sleep 0.1
    done
    sleep 1.5
    tip 0 1-own
    tip 1 2-clone
    kill "$launcher"
    wait "$launcher" 2>/dev/null || true
    montage "$work/$language"-[1-2]-*.png -tile 1x2 -geometry +4+4 +dither -colors 256 \
        "PNG8:$out/scanner-ends-$language.png"
    echo "$out/scanner-ends-$language.png"
done
