#!/usr/bin/env bash
# Checks the release archive as a player gets it: builds it, unpacks it into a fresh folder,
# checks the layout, starts the unpacked launcher from another folder and sees it find its
# languages and previews, adds and removes the menu entry, and validates the desktop files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVENOR_EXTRA_PACKAGES="desktop-file-utils appstream xvfb xdotool strace" \
    "$root/scripts/setup.sh" >/dev/null
archive="$("$root/scripts/release.sh" | tail -1)"
work="$(mktemp -d)"
trap '[[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "check-release: $*" >&2; exit 1; }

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
(cd "$elsewhere" && QT_QPA_PLATFORM=offscreen strace -f -e trace=openat -o "$work/offscreen.log" \
    timeout 3 "$top/tarvenor" >/dev/null 2>&1) || true
opened "$top/tarvenor.cfg" "$work/offscreen.log" || fail "the settings were not read"
opened "$top/lang/english.dat" "$work/offscreen.log" || fail "the language file was not found"

# On a real display, a click on a game finds the preview folder.
source "$root/scripts/lib/display.sh"
start_xvfb "$work"
(cd "$elsewhere" && strace -f -e trace=openat -o "$work/display.log" "$top/tarvenor" \
    >/dev/null 2>&1 &)
window="$(wait_for_launcher)" || fail "no window appeared"
xdotool mousemove --window "$window" 60 80 click 1
sleep 1
pkill -f "$top/tarvenor" 2>/dev/null || true
sleep 0.3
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
