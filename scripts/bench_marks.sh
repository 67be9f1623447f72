#!/usr/bin/env bash
# The ROM marks for every set the catalogue needs (92 zips made by forge_rom_sets, CRC-forged),
# through the MAME adapter: from the window's start until the marks show, with no cache and with
# the cache of a start before; how many archives a second start opens; the deep check's time, the
# longest gap in the window's timer meanwhile, and its speed beside sha1sum of the same data.
# Given the program folder of an earlier build, its marks are timed in the same run.
# Usage: scripts/bench_marks.sh [ROUNDS [EARLIER_PROGRAM_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-11}"
earlier="${2:-}"
TARVENOR_EXTRA_PACKAGES="strace unzip" "$root/scripts/setup.sh" forge_rom_sets marks_bench \
    tarvenor tarvenor-rom-scan tarvenor-snapshot-reader cps2mame-mame >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_STATE_HOME="$work/state" HOME="$work/home"
mkdir -p "$HOME"
program="$work/program"
cp -r "$root/build/bin/." "$program/"
ln -s cps2mame-mame "$program/cps2mame.exe"
"$root/build/forge_rom_sets" "$program/roms" forged catalogue
echo "$(ls "$program/roms" | wc -l) sets in roms/"
if [[ -n "$earlier" ]]; then
    # The earlier build runs with its own scanner, in a folder of its own, on the same sets.
    mkdir -p "$work/earlier"
    cp -r "$earlier/." "$work/earlier/"
    ln -sfn "$program/roms" "$work/earlier/roms"
    ln -sfn "$program/cps2mame-mame" "$work/earlier/cps2mame.exe"
fi

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
shown() { sed -n 's/^start to marks shown: \([0-9.]*\) ms.*/\1/p'; }
cold=()
earlierTimes=()
for ((i = 0; i < rounds; ++i)); do
    rm -rf "$XDG_STATE_HOME"
    cold+=("$("$root/build/bench/marks_bench" "$program" 1 2>/dev/null | shown)")
    if [[ -n "$earlier" ]]; then
        earlierTimes+=("$("$earlier/../bench/marks_bench" "$work/earlier" 1 2>/dev/null | shown)")
    fi
done
echo "marks shown, no cache: $(printf '%s\n' "${cold[@]}" | median) ms (median of $rounds)"
"$root/build/bench/marks_bench" "$program" "$rounds" 2>/dev/null | sed 's/^/marks shown, with the cache: /'
if [[ -n "$earlier" ]]; then
    echo "marks shown by the earlier build: $(printf '%s\n' "${earlierTimes[@]}" | median) ms (median of $rounds)"
fi

opens() {
    strace -f -e trace=open,openat "$program/tarvenor-rom-scan" "$program" english.dat 2>&1 \
        >/dev/null | grep -cE '\.(zip|7z)", ' || true
}
rm -rf "$XDG_STATE_HOME"
echo "archives opened by a first start: $(opens); by a second start: $(opens)"

rm -rf "$XDG_STATE_HOME"
deep="$("$root/build/bench/marks_bench" "$program" 1 --deep 2>/dev/null | tail -1)"
echo "$deep"
mkdir -p "$work/unpacked"
for zip in "$program"/roms/*.zip; do
    unzip -qo "$zip" -d "$work/unpacked/$(basename "$zip" .zip)"
done
bytes=$(du -sb "$work/unpacked" | cut -f1)
start=$(date +%s%N)
find "$work/unpacked" -type f -print0 | xargs -0 sha1sum >/dev/null
end=$(date +%s%N)
awk -v bytes="$bytes" -v ns="$((end - start))" -v deep="$deep" 'BEGIN {
    mib = bytes / 1048576
    split(deep, words, " ")
    seconds = words[6] + 0
    printf "%.0f MiB of data: the deep check %.0f MiB/s (unzipping as it goes, at idle priority), sha1sum of it unpacked %.0f MiB/s\n", mib, mib / seconds, mib / (ns / 1e9)
}'
