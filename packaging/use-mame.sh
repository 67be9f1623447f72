#!/bin/sh
# Lets Tarvenor run Debian's MAME: links cps2mame.exe in this folder to the adapter
# cps2mame-mame, which translates the launcher's command line for mame.
# "use-mame.sh --undo" removes that link again, and only a link that this script made.
# Installed for every user (as tarvenor-use-mame), it makes the link in the player's own folder,
# $XDG_DATA_HOME/tarvenor or ~/.local/share/tarvenor, where the launcher then looks first.
set -eu

# The folder of this script, every character kept: command substitution would drop a trailing
# line break, so a mark stands after the path and is taken off again. Started through a link
# (the installed command), the folder is the one the link leads to.
self=$0
while [ -L "$self" ]; do
    target=$(readlink -- "$self" && printf x)
    target=${target%?x}
    case "$target" in
    /*) self=$target ;;
    *) self=${self%/*}/$target ;;
    esac
done
case "$self" in
*/*) here=${self%/*} ;;
*) here=. ;;
esac
folder=$(cd -P -- "$here" && pwd -P && printf x)
folder=${folder%?x}
adapter=cps2mame-mame

if [ -e "$folder/system-install" ]; then
    # The program folder is shared and read-only: the link goes into the player's own folder,
    # the one the launcher uses (a relative XDG_DATA_HOME means nothing, as the XDG rules say).
    case "${XDG_DATA_HOME:-}" in
    /*) data_home=$XDG_DATA_HOME ;;
    *) data_home=$HOME/.local/share ;;
    esac
    adapter="$folder/cps2mame-mame"
    folder="$data_home/tarvenor"
    mkdir -p -- "$folder"
fi
link="$folder/cps2mame.exe"

ours() {
    [ -L "$link" ] && [ "$(readlink -- "$link")" = "$adapter" ]
}

case "${1:-}" in
--undo)
    if ours; then
        rm -f -- "$link"
        echo "Removed the link $link; Tarvenor no longer runs MAME."
    elif [ -e "$link" ] || [ -L "$link" ]; then
        echo "$link is not the link this script makes; it stays as it is." >&2
        exit 1
    else
        echo "There is no cps2mame.exe link to remove."
    fi
    exit 0
    ;;
"") ;;
*)
    echo "usage: $0 [--undo]" >&2
    exit 2
    ;;
esac

if ours; then
    echo "cps2mame.exe already runs MAME through cps2mame-mame."
elif [ -e "$link" ] || [ -L "$link" ]; then
    echo "$link already exists. Move it away first if MAME should run instead." >&2
    exit 1
else
    ln -s -- "$adapter" "$link"
    echo "cps2mame.exe now runs MAME through cps2mame-mame."
fi

# MAME looks for the sets in roms/ beside the emulator first; a missing folder only confuses.
if [ ! -d "$folder/roms" ]; then
    mkdir -- "$folder/roms"
fi

if command -v mame >/dev/null 2>&1 || [ -x /usr/games/mame ]; then
    echo "Put your ROM sets (zip files) into $folder/roms/."
else
    echo "MAME is not installed yet. On Debian, install it with: sudo apt install mame" >&2
fi
