#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a short while from its seeds
# (fuzz/corpus/<target without "fuzz_">), with its dictionary when it has one (fuzz/<target>.dict).
# Prints each target's coverage from the seeds alone and at the end, so a target that stops
# exploring shows. The seeds are copied to a scratch folder: the run never writes into fuzz/corpus.
# Usage: scripts/fuzz-smoke.sh [build-folder] (default build-fuzz); FUZZ_SECONDS sets the time per target.
# Logs and any failing input stay in <build-folder>/fuzz-logs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVI_FUZZ=ON -DORVI_BUILD_GUI=OFF >/dev/null

# Every fuzz target is an executable named fuzz_* defined under fuzz/.
mapfile -t targets < <(sed -n 's/^orvi_add_fuzzer(\(fuzz_[A-Za-z0-9_]*\).*/\1/p' "$here/fuzz/CMakeLists.txt")
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets found" >&2; exit 1; }
cmake --build "$build" -j 2 --target "${targets[@]}"

logs="$build/fuzz-logs"
mkdir -p "$logs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# libFuzzer's coverage: "cov: <edges> ft: <features>" at the line where the seeds are read ("INITED")
# and at the last status line, as "cov <seeds> -> <end>, ft <seeds> -> <end>".
coverage() { # log
    local cov0 ft0 cov ft
    read -r cov0 ft0 < <(sed -n 's/.*INITED .*cov: \([0-9]*\) ft: \([0-9]*\) .*/\1 \2/p' "$1" | tail -n 1) || true
    read -r cov ft < <(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) .*/\1 \2/p' "$1" | tail -n 1) || true
    echo "cov ${cov0:-?} -> ${cov:-?}, ft ${ft0:-?} -> ${ft:-?}"
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
status=0
for target in "${targets[@]}"; do
    seeds="$here/fuzz/corpus/${target#fuzz_}"
    if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
        echo "$target: FAILED, no seeds in $seeds"
        status=1
        continue
    fi
    corpus="$work/$target"
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/
    log="$logs/$target.log"
    dict=()
    [ -f "$here/fuzz/$target.dict" ] && dict=(-dict="$here/fuzz/$target.dict")
    if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$logs/$target-" "${dict[@]}" "$corpus" >"$log" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "$target: clean, ${runs:-?} runs in ${seconds} s; from the seeds to the end $(coverage "$log")"
    else
        echo "$target: FAILED (see $log)"
        tail -n 30 "$log"
        status=1
    fi
done
exit "$status"
