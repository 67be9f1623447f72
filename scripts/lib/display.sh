# Sourced by the scripts that need a real display.

# start_xvfb DIR: starts Xvfb on a display it picks itself (its number goes to DIR/.display),
# exports DISPLAY, and sets XVFB_PID for the caller's clean-up.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/.display" 2>/dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$1/.display" ]] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$1/.display")"
}

# wait_for_launcher: prints the id of the launcher's main window once it shows, or fails after
# ten seconds. xdotool's own --sync looks only every half second.
wait_for_launcher() {
    local window
    for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible --name "Tarvenor Cps2Mame" 2>/dev/null | head -1 || true)"
        if [[ -n "$window" ]]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# start_launcher PROGRAM_DIR: starts the launcher of a program folder, waits for its main window
# and puts it in the screen's top-left corner; its process is $launcher, its window $window.
start_launcher() {
    "$1/tarvenor" 2>/dev/null &
    launcher=$!
    window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
    xdotool windowmove "$window" 0 0
}

# prepare_screenshots OUT [PACKAGES]: for the screenshot scripts. Makes the output folder OUT
# (its full path in $out), installs the tools (and PACKAGES), makes a scratch folder $work and
# starts Xvfb; the scratch folder, Xvfb and the launcher started as $launcher go when the script
# ends. Needs $root.
prepare_screenshots() {
    out="$(realpath -m "${1:?output directory}")"
    mkdir -p "$out"
    TARVENOR_EXTRA_PACKAGES="xvfb xdotool imagemagick xauth ${2:-}" "$root/scripts/setup.sh" >/dev/null
    work="$(mktemp -d)"
    trap 'for pid in ${launcher:-} ${XVFB_PID:-}; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT
    start_xvfb "$work"
}

# launch_at_corner PROGRAM_DIR: starts the launcher of PROGRAM_DIR ($launcher), moves its window
# ($window) to the screen's top-left corner and clicks the first title, which makes it the active
# window, whose tips show.
launch_at_corner() {
    "$1/tarvenor" 2>/dev/null &
    launcher=$!
    window="$(wait_for_launcher)" || { echo "the main window did not appear" >&2; exit 1; }
    xdotool windowmove "$window" 0 0
    sleep 0.5
    xdotool mousemove --window "$window" 100 79 click 1
}

# shoot_tip ROW FILE [CROP]: points at the game list's ROW in $window, waits for its tip, keeps
# the screen (cropped to CROP, the window's top by default) in FILE, and moves the pointer away.
shoot_tip() {
    local y=$((79 + 13 * $1))
    xdotool mousemove --window "$window" 100 "$y"
    sleep 0.2
    xdotool mousemove --window "$window" 104 "$((y + 1))"
    sleep 1.5
    import -window root -crop "${3:-1024x430+0+0}" "$2"
    xdotool mousemove --window "$window" 700 500
    sleep 0.3
}
