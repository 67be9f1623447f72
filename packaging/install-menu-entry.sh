#!/bin/sh
# Adds Tarvenor to your desktop's menu, for you alone, pointing at this folder wherever it was
# unpacked. Run it again after moving the folder. "install-menu-entry.sh --remove" takes the
# entry and its icons away again. Nothing outside your own ~/.local/share is touched.
set -eu

app_id=org.example.tarvenor
folder=$(cd "$(dirname "$0")" && pwd -P)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
entry="$data_home/applications/$app_id.desktop"
icons="$data_home/icons/hicolor"
sizes="16 22 24 32 48 64 128 256"

refresh_caches() {
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database -q "$data_home/applications" 2>/dev/null || true
    fi
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$icons/index.theme" ]; then
        gtk-update-icon-cache -q -t "$icons" 2>/dev/null || true
    fi
}

case "${1:-}" in
--remove)
    # Only an entry that this script wrote is removed.
    if [ -f "$entry" ] && grep -q '^X-Tarvenor-Folder=' "$entry"; then
        rm -f "$entry"
        echo "Removed $entry"
    else
        echo "No Tarvenor menu entry of this script's in $data_home/applications"
    fi
    for size in $sizes; do
        rm -f "$icons/${size}x${size}/apps/$app_id.png"
    done
    refresh_caches
    exit 0
    ;;
"") ;;
*)
    echo "usage: $0 [--remove]" >&2
    exit 2
    ;;
esac

case "$folder" in
*'
'*)
    echo "The folder's name holds a line break; a menu entry cannot point at it." >&2
    exit 1
    ;;
esac

# Exec takes the program quoted, with \ " ` $ escaped inside the quotes and % doubled; every
# desktop-file value then has its own backslashes doubled once more. printf, not echo: the
# shell's echo would undo the backslashes.
quote_exec() {
    printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/^/"/' -e 's/$/"/'
}
escape_value() {
    printf '%s' "$1" | sed -e 's/\\/\\\\/g'
}

mkdir -p "$data_home/applications"
for size in $sizes; do
    mkdir -p "$icons/${size}x${size}/apps"
    cp "$folder/desktop/icons/hicolor/${size}x${size}/apps/$app_id.png" \
        "$icons/${size}x${size}/apps/$app_id.png"
done
{
    sed -e '/^Exec=/d' "$folder/desktop/$app_id.desktop"
    printf '%s\n' "Exec=$(escape_value "$(quote_exec "$folder/tarvenor")")"
    printf '%s\n' "TryExec=$(escape_value "$folder/tarvenor")"
    printf '%s\n' "Path=$(escape_value "$folder")"
    printf '%s\n' "X-Tarvenor-Folder=$(escape_value "$folder")"
} >"$entry.tmp"
mv "$entry.tmp" "$entry"
refresh_caches
echo "Added Tarvenor to your menu: $entry"
