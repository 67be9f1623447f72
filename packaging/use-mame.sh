#!/bin/sh
# Lets Tarvenor run Debian's MAME: links cps2mame.exe in this folder to the adapter
# cps2mame-mame, which translates the launcher's command line for mame.
# "use-mame.sh --undo" removes that link again, and only a link that this script made.
set -eu

# The folder of this script, every character kept: command substitution would drop a trailing
# line break, so a mark stands after the path and is taken off again.
case "$0" in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
folder=$(cd -P -- "$here" && pwd -P && printf x)
folder=${folder%?x}
link="$folder/cps2mame.exe"

ours() {
    [ -L "$link" ] && [ "$(readlink -- "$link")" = "cps2mame-mame" ]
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
    ln -s -- cps2mame-mame "$link"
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
