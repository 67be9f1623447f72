#!/bin/sh
# Adds Tarvenor to your desktop's menu, for you alone, pointing at this folder wherever it was
# unpacked. Run it again after moving the folder. "install-menu-entry.sh --remove" takes away
# exactly what it added. Nothing outside your own ~/.local/share is touched.
#
# The menu entry starts a small script in ~/.local/share/tarvenor, and that script starts the
# launcher in this folder. A shell script can name any folder (blanks, quotes, "%", tabs, line
# breaks, bytes that are not UTF-8), where a menu entry can name only some, and some of those
# only in ways that desktops read differently.
set -eu

app_id=org.example.tarvenor
sizes="16 22 24 32 48 64 128 256"

# The folder of this script, every character kept: command substitution would drop a trailing
# line break, so a mark stands after the path and is taken off again.
case "$0" in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
folder=$(cd -P -- "$here" && pwd -P && printf x)
folder=${folder%?x}

# A relative XDG_DATA_HOME means nothing, as the XDG rules say. An absolute one may be spelled
# with a trailing slash, "//", "." or "..": the folders made below are named by its plain form.
data_home=${XDG_DATA_HOME:-}
case "$data_home" in
/*) ;;
*) data_home=$HOME/.local/share ;;
esac
data_home=$(realpath -ms -- "$data_home" && printf x)
data_home=${data_home%?x}
own="$data_home/tarvenor"
manifest="$own/menu-entry.installed"
wrapper="$own/start-tarvenor"
entry="$data_home/applications/$app_id.desktop"
icons="$data_home/icons/hicolor"

refresh_icon_cache() {
    # Only a theme folder of the user's own has a cache to refresh; none is made here.
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$icons/index.theme" ]; then
        gtk-update-icon-cache -q -t "$icons" 2>/dev/null || true
    fi
}

# made KIND PATH: notes that the install made PATH, so that --remove takes away exactly that.
# From the moment the manifest's own folder exists, the manifest is written at every note: an
# install stopped half way leaves a manifest of all it made.
notes=
made() {
    notes="$notes$1 $2
"
    if [ -d "$own" ]; then
        printf '%s' "$notes" | awk 'NF && !seen[$0]++' >"$manifest.tmp"
        mv -f -- "$manifest.tmp" "$manifest"
    fi
}

# make_dirs DIR: makes DIR and the folders above it that are missing, noting each one made,
# the outermost first.
make_dirs() {
    if [ ! -d "$1" ]; then
        make_dirs "${1%/*}"
        mkdir -- "$1"
        made dir "$1"
    fi
}

remove_entry() {
    if [ ! -f "$manifest" ]; then
        # An entry from before the manifest: its entry file and icons, as that version made them.
        if [ -f "$entry" ] && grep -q '^X-Tarvenor-Folder=' "$entry"; then
            rm -f -- "$entry"
            for size in $sizes; do
                rm -f -- "$icons/${size}x${size}/apps/$app_id.png"
            done
            echo "Removed Tarvenor from your menu"
        else
            echo "No Tarvenor menu entry of this script's in $data_home/applications"
        fi
        return 0
    fi
    # The files first, the manifest among them, then the folders, the innermost first, each only
    # once it is empty.
    listed=$(cat -- "$manifest")
    printf '%s\n' "$listed" | while IFS= read -r line; do
        case "$line" in
        "file "*) rm -f -- "${line#file }" ;;
        esac
    done
    printf '%s\n' "$listed" | awk '{ lines[NR] = $0 } END { for (i = NR; i > 0; i--) print lines[i] }' |
        while IFS= read -r line; do
            case "$line" in
            "dir "*) rmdir -- "${line#dir }" 2>/dev/null || true ;;
            esac
        done
    echo "Removed Tarvenor from your menu"
}

# The paths this script writes into the menu entry must be plain: the data folder is the user's
# own, and only a very unusual one fails here.
case "$wrapper" in
*[!-A-Za-z0-9/._+@,:~\ ]*)
    echo "Your data folder $data_home has characters a menu entry cannot name reliably;" \
        "set XDG_DATA_HOME to a plain path and run this again." >&2
    exit 1
    ;;
esac

case "${1:-}" in
--remove)
    remove_entry
    refresh_icon_cache
    exit 0
    ;;
"") ;;
*)
    echo "usage: $0 [--remove]" >&2
    exit 2
    ;;
esac

[ -x "$folder/tarvenor" ] || {
    echo "There is no tarvenor program in $folder; run this script from the unpacked folder." >&2
    exit 1
}

# What an earlier install made stays noted: a second install adds to it.
if [ -f "$manifest" ]; then
    notes=$(cat -- "$manifest")
    notes="$notes
"
fi
# The manifest first, then everything it lists.
notes="${notes}file $manifest
"
make_dirs "$own"
make_dirs "$data_home/applications"
for size in $sizes; do
    make_dirs "$icons/${size}x${size}/apps"
    cp -- "$folder/desktop/icons/hicolor/${size}x${size}/apps/$app_id.png" \
        "$icons/${size}x${size}/apps/$app_id.png"
    made file "$icons/${size}x${size}/apps/$app_id.png"
done

# The folder goes into the start script in single quotes, where only ' itself needs care.
quoted=$(printf '%sx' "$folder" | LC_ALL=C sed "s/'/'\\\\''/g")
quoted=${quoted%x}
{
    printf '#!/bin/sh\n# Made by install-menu-entry.sh: starts Tarvenor where it was unpacked.\n'
    printf "exec '%s/tarvenor' \"\$@\"\n" "$quoted"
} >"$wrapper.tmp"
chmod 755 "$wrapper.tmp"
mv -f -- "$wrapper.tmp" "$wrapper"
made file "$wrapper"

{
    sed -e '/^Exec=/d' "$folder/desktop/$app_id.desktop"
    printf 'Exec="%s"\n' "$wrapper"
    printf 'TryExec=%s\n' "$wrapper"
    printf 'X-Tarvenor-Entry=true\n'
} >"$entry.tmp"
mv -f -- "$entry.tmp" "$entry"
made file "$entry"
refresh_icon_cache
echo "Added Tarvenor to your menu: $entry"
