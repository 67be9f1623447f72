#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on
# every library they use) and runs each one from its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 30). Run longer, say 3600, to search deeper.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
TARVENOR_EXTRA_PACKAGES="clang libfuzzer-14-dev libclang-rt-14-dev" "$root/scripts/setup.sh" >/dev/null
build="$root/build-fuzz"
if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVENOR_FUZZ=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
        -DCMAKE_C_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
targets=(ini text cmdline picture romscan romcache)
cmake --build "$build" --target "${targets[@]/%/_fuzz}"
export QT_QPA_PLATFORM=offscreen
for target in "${targets[@]}"; do
    # New finds go to a scratch corpus; the committed seeds stay as they are.
    work="$build/corpus-$target"
    mkdir -p "$work"
    echo "fuzzing $target for ${seconds}s"
    log="$build/$target.log"
    status=0
    "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY)" "$log" || true
    if ((status != 0)); then
        tail -40 "$log"
        echo "fuzz target $target failed; the input is in $build/$target-*"
        exit 1
    fi
done
