#!/usr/bin/env bash
# The Run press through a real X server: Xvfb, the mouse pressed by the X server (XTest), with
# Qt's accessibility bridge on (a session bus and the AT-SPI bus, as a desktop has them) and off.
# Each run measures the launcher against the bare-button floor in the same process. Given the
# build folder of an earlier build, its run_bench runs after this one's, under the same server.
# Usage: scripts/bench_run_press.sh [ROUNDS [EARLIER_BUILD_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-15}"
earlier="${2:-}"
TARVENOR_EXTRA_PACKAGES="xvfb dbus at-spi2-core" "$root/scripts/setup.sh" >/dev/null
scratch="$(mktemp -d)"
source "$root/scripts/lib/display.sh"
trap '[[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$scratch"' EXIT
start_xvfb "$scratch"
unset QT_QPA_PLATFORM
echo "== accessibility bridge off (no session bus)"
env -u DBUS_SESSION_BUS_ADDRESS -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
    "$root/build/bench/run_bench" "$rounds" 2>/dev/null
if [[ -n "$earlier" ]]; then
    echo "== the earlier build in $earlier, accessibility bridge off"
    env -u DBUS_SESSION_BUS_ADDRESS -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
        "$earlier/bench/run_bench" "$rounds" 2>/dev/null
fi
echo "== accessibility bridge on"
# On a session bus of the benchmark's own, the AT-SPI bus is told that assistive technology is
# on, as a desktop with a screen reader or an accessibility setting tells it; Qt's bridge follows.
dbus-run-session -- sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null && exec "$0" "$1"' "$root/build/bench/run_bench" "$rounds" \
    2>/dev/null
