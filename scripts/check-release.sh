#!/usr/bin/env bash
# Checks the release as a player gets it. The archive: builds it, unpacks it into a fresh folder,
# checks the layout, starts the unpacked launcher from another folder and sees it find its
# languages and previews, adds and removes the menu entry, and validates the desktop files.
# The Debian package: checks its Depends and runs lintian, installs it with apt-get, starts it as
# a plain user with a fresh home folder, runs a stand-in emulator from that user's folder, sees
# that nothing under /usr changed, and removes it again. The package is removed when the script
# ends, whatever happened.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVENOR_EXTRA_PACKAGES="desktop-file-utils appstream xvfb xdotool strace lintian" \
    "$root/scripts/setup.sh" >/dev/null
built="$("$root/scripts/release.sh" | tail -2)"
archive="$(head -1 <<<"$built")"
deb="$(tail -1 <<<"$built")"
work="$(mktemp -d)"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
installed_here=""
cleanup() {
    for pid in ${archive_launcher:-} ${player_launcher:-}; do end_traced "$pid"; done
    [[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true
    if [[ -n "$installed_here" ]]; then
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q tarvenor \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-release: $*" >&2; exit 1; }
# end_traced PID: ends the program that strace (PID) started, then strace, and waits until the
# program's window is gone.
end_traced() {
    pkill -P "$1" 2>/dev/null || true
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for _ in $(seq 100); do
        [[ -z "$(xdotool search --onlyvisible --name "Tarvenor Cps2Mame" 2>/dev/null)" ]] && break
        sleep 0.1
    done
}

# Unpacked where a player might: a folder name with blanks and quotes.
unpacked="$work/my games \"2026\" \$HOME"
mkdir -p "$unpacked"
tar -xzf "$archive" -C "$unpacked"
tops=("$unpacked"/*)
((${#tops[@]} == 1)) || fail "the archive must hold one top folder"
top="${tops[0]}"
[[ "$(basename "$top")" == "$(basename "$archive" .tar.gz)" ]] || fail "top folder $top"

# The layout, exactly.
expected="LICENSE
README
cps2mame-mame
desktop/org.example.tarvenor.desktop
desktop/org.example.tarvenor.metainfo.xml
install-menu-entry.sh
lang/deutsch.dat
lang/english.dat
lang/espanol.dat
lang/francais.dat
lang/nihongo.dat
snaps/404.gif
tarvenor
tarvenor-langcheck
tarvenor-log-keeper
tarvenor-rom-scan
tarvenor-snapshot-reader
tarvenor.cfg
use-mame.sh"
for size in 16 22 24 32 48 64 128 256; do
    expected+=$'\n'"desktop/icons/hicolor/${size}x${size}/apps/org.example.tarvenor.png"
done
actual="$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [[ "$actual" != "$(LC_ALL=C sort <<<"$expected")" ]]; then
    diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") || true
    fail "the layout differs"
fi
[[ -x "$top/tarvenor" && -x "$top/install-menu-entry.sh" ]] || fail "programs must be executable"

desktop-file-validate "$top/desktop/org.example.tarvenor.desktop"
appstreamcli validate --no-net --pedantic "$top/desktop/org.example.tarvenor.metainfo.xml" >/dev/null

elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
# True when the strace log shows a successful open of the file; strace escapes \ and ".
opened() {
    local escaped=${1//\\/\\\\}
    escaped=${escaped//\"/\\\"}
    grep -F "openat(AT_FDCWD, \"$escaped\", " "$2" | grep -qv ' = -1 '
}

# Offscreen, from another folder: the languages are found at start-up.
# It is ended once both reads show in the trace (or after a minute), so a busy machine only waits.
(cd "$elsewhere" && QT_QPA_PLATFORM=offscreen exec strace -f -e trace=openat -o "$work/offscreen.log" \
    "$top/tarvenor" >/dev/null 2>&1) &
traced=$!
for _ in $(seq 600); do
    if opened "$top/tarvenor.cfg" "$work/offscreen.log" 2>/dev/null \
        && opened "$top/lang/english.dat" "$work/offscreen.log" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
end_traced "$traced"
opened "$top/tarvenor.cfg" "$work/offscreen.log" || fail "the settings were not read"
opened "$top/lang/english.dat" "$work/offscreen.log" || fail "the language file was not found"

# On a real display, a click on a game finds the preview folder.
source "$root/scripts/lib/display.sh"
start_xvfb "$work"
(cd "$elsewhere" && exec strace -f -e trace=openat -o "$work/display.log" "$top/tarvenor" \
    >/dev/null 2>&1) &
archive_launcher=$!
window="$(wait_for_launcher)" || fail "no window appeared"
xdotool mousemove --window "$window" 60 80 click 1
for _ in $(seq 600); do
    opened "$top/snaps/404.gif" "$work/display.log" 2>/dev/null && break
    sleep 0.1
done
end_traced "$archive_launcher"
archive_launcher=""
opened "$top/snaps/404.gif" "$work/display.log" || fail "the preview folder was not found"

# The menu entry: written for this folder, valid, started by gio, and removed again, and the
# switch to MAME, for every kind of folder name, with this archive's own scripts.
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="" "$top/install-menu-entry.sh" >/dev/null
entry="$home/.local/share/applications/org.example.tarvenor.desktop"
desktop-file-validate "$entry"
HOME="$home" XDG_DATA_HOME="" "$top/install-menu-entry.sh" --remove >/dev/null
[[ -z "$(ls -A "$home")" ]] || fail "--remove left something in the home folder"
TARVENOR_PACKAGE_DIR="$top" "$root/build/tests/packaging_tests" --gtest_brief=1 \
    --gtest_filter='MenuEntry.*' || fail "the menu entry table failed on the unpacked archive"

echo "release archive checked: $(basename "$archive"), $(du -k "$archive" | cut -f1) KB"
source "$root/scripts/lib/check_package.sh"
check_package "$deb"
echo "Debian package checked: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"
