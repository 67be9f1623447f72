#!/usr/bin/env bash
# Start until the first frame is painted, the launcher against the floor text window, interleaved
# under Xvfb, as a median of ROUNDS (at least 9). Given the program folder of an earlier build,
# the launcher is also timed against that build's launcher, in the same way.
# Usage: scripts/bench_startup.sh [ROUNDS [EARLIER_PROGRAM_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
earlier="${2:-}"
TARVENOR_EXTRA_PACKAGES="xvfb" "$root/scripts/setup.sh" >/dev/null
program="$(mktemp -d)"
cp -r "$root/build/bin/." "$program/"
source "$root/scripts/lib/display.sh"
trap '[[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$program"' EXIT
start_xvfb "$program"
unset QT_QPA_PLATFORM
"$root/build/bench/startup_bench" "$program" "$root/build/bench/floor_text_window" "$rounds" 2>/dev/null
if [[ -n "$earlier" ]]; then
    echo "against the earlier build in $earlier (its launcher stands where the floor stood):"
    "$root/build/bench/startup_bench" "$program" "$earlier/tarvenor" "$rounds" 2>/dev/null
fi
# Another user who may only read the settings takes every lock they can: the folder's and the
# file's flock, and a reader's lock on the whole file. The start should not notice.
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
    chmod 755 "$program"
    chmod 644 "$program/tarvenor.cfg"
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import fcntl, os, sys, time
folder = os.open(sys.argv[1], os.O_RDONLY)
settings = open(sys.argv[1] + "/tarvenor.cfg", "rb")
fcntl.flock(folder, fcntl.LOCK_EX)
fcntl.flock(settings, fcntl.LOCK_EX)
fcntl.lockf(settings, fcntl.LOCK_SH)
time.sleep(3600)' "$program" &
    locker=$!
    sleep 0.5
    kill -0 "$locker" || { echo "the other user could not take the locks" >&2; exit 1; }
    echo "with another user holding every lock they can on the program folder and its settings:"
    "$root/build/bench/startup_bench" "$program" "$root/build/bench/floor_text_window" "$rounds" 2>/dev/null
    kill "$locker" 2>/dev/null || true
fi
