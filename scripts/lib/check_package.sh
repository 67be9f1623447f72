# Sourced by check-release.sh: the Debian package as a machine's owner installs it and a player
# uses it. Needs $work, $root, fail, sudo_cmd, a running Xvfb ($DISPLAY) and wait_for_launcher;
# sets installed_here once the package is installed, so that the caller's clean-up removes it.

# check_package DEB
check_package() {
    local deb="$1"
    [[ "$(basename "$deb")" =~ ^tarvenor_[0-9.]+_amd64\.deb$ ]] || fail "package name $deb"

    # The control fields: Depends from dpkg-shlibdeps, the rest as the package says.
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    for library in libc6 libqt6widgets6 libqt6gui6 libarchive13 libzip4 libnettle8; do
        grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    [[ "$depends" != *mame* && "$depends" != *wine* ]] || fail "Depends names a peer: $depends"
    [[ "$(dpkg-deb -f "$deb" Recommends)" == mame,* ]] || fail "Recommends must name mame"
    [[ "$(dpkg-deb -f "$deb" Suggests)" == wine ]] || fail "Suggests must be wine"
    [[ "$(dpkg-deb -f "$deb" Section)" == games ]] || fail "Section must be games"
    echo "Depends: $depends"
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

    if dpkg-query -W -f='${Status}' tarvenor 2>/dev/null | grep -q "install ok installed"; then
        fail "tarvenor is installed on this machine already; remove it first"
    fi
    cp "$deb" "$work/"
    chmod 755 "$work"
    installed_here=yes
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
        "$work/$(basename "$deb")" >/dev/null || fail "apt-get install failed"
    local files
    files="$(dpkg -L tarvenor)"
    [[ -x /usr/games/tarvenor && -f /usr/lib/tarvenor/system-install ]] || fail "the layout"
    for path in /usr/share/applications/org.example.tarvenor.desktop \
        /usr/share/metainfo/org.example.tarvenor.metainfo.xml \
        /usr/share/icons/hicolor/48x48/apps/org.example.tarvenor.png \
        /usr/share/man/man6/tarvenor.6.gz /usr/share/doc/tarvenor/copyright; do
        [[ -f "$path" ]] || fail "$path was not installed"
    done
    desktop-file-validate /usr/share/applications/org.example.tarvenor.desktop

    # A plain user with a fresh home folder, under Xvfb, started by name from the menu's PATH.
    local user=nobody group
    group="$(id -gn "$user")"
    local home="$work/player-home"
    mkdir -p "$home"
    chown "$user:$group" "$home"
    local own="$home/.local/share/tarvenor"
    as_player() {
        "${sudo_cmd[@]}" setpriv --reuid="$user" --regid="$group" --clear-groups \
            env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
            "$@"
    }
    touch "$work/before-start"
    sleep 1.1 # file times on this file system may be as coarse as a second
    # Every call that could change a file, for what it did under /usr.
    strace -f -o "$work/player.log" \
        -e trace=openat,creat,mkdir,mkdirat,unlink,unlinkat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,chmod,fchmodat,chown,fchownat,truncate,utimensat \
        setpriv --reuid="$user" --regid="$group" --clear-groups \
        env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
        tarvenor >/dev/null 2>&1 &
    player_launcher=$!
    local window
    window="$(wait_for_launcher)" || fail "no window appeared for the plain user"
    for _ in $(seq 50); do [[ -f "$own/tarvenor.cfg" ]] && break; sleep 0.1; done
    [[ -f "$own/tarvenor.cfg" ]] || fail "the settings did not appear in the player's folder"
    grep -q '^language=english.dat' "$own/tarvenor.cfg" || fail "the settings are not English"
    [[ "$(stat -c %U "$own/tarvenor.cfg")" == "$user" ]] || fail "the settings are not the player's"

    # A stand-in emulator in the player's folder, run with "Run This Game".
    as_player sh -c 'printf "#!/bin/sh\necho \"\$@\" >ran\n" >"$1/cps2mame.exe"; chmod 755 "$1/cps2mame.exe"' \
        sh "$own"
    xdotool mousemove --window "$window" 100 79 click 1 # the first title (ssf2)
    sleep 0.5
    xdotool mousemove --window "$window" 120 388 click 1 # Command1, "Run This Game"
    for _ in $(seq 100); do [[ -s "$own/ran" ]] && break; sleep 0.1; done
    [[ -s "$own/ran" ]] || fail "the stand-in cps2mame.exe in the player's folder did not run"
    grep -q '^ssf2 ' "$own/ran" || fail "the stand-in got: $(cat "$own/ran")"
    grep -q '^ddraw=' "$own/tarvenor.cfg" || fail "the Run did not save the options"
    end_traced "$player_launcher"
    player_launcher=""

    # Nothing under /usr changed: no call made by the launcher or what it started wrote there,
    # the package's files are as installed, and nothing new is in its folders.
    if grep -E '"/usr/' "$work/player.log" | grep -vE ' = -1 ' |
        grep -E 'O_WRONLY|O_RDWR|O_CREAT|^[0-9]+ +(creat|mkdir|unlink|rename|link|symlink|chmod|fchmod|chown|fchown|truncate|utimensat)' \
            >"$work/usr-writes"; then
        cat "$work/usr-writes" >&2
        fail "the launcher changed something under /usr"
    fi
    dpkg --verify tarvenor || fail "installed files changed"
    local changed
    changed="$(find /usr/lib/tarvenor /usr/games /usr/share/doc/tarvenor -newer "$work/before-start")"
    [[ -z "$changed" ]] || fail "changed under /usr: $changed"

    # Removal takes every installed file, and leaves the player's folder.
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q tarvenor >/dev/null ||
        fail "apt-get remove failed"
    installed_here=""
    local left=""
    while IFS= read -r path; do
        if [[ -L "$path" || (-e "$path" && ! -d "$path") ]]; then left+="$path "; fi
    done <<<"$files"
    for folder in /usr/lib/tarvenor /usr/share/doc/tarvenor; do
        [[ ! -e "$folder" ]] || left+="$folder "
    done
    [[ -z "$left" ]] || fail "left after removal: $left"
    [[ -f "$own/tarvenor.cfg" ]] || fail "the removal took the player's settings"
}
