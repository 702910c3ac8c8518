#!/usr/bin/env bash
# Times the 6000 x 4000 test JPEG of bench_decode with outside programs, full
# size and reduced to 750 x 500, beside our plug-in's numbers.
#   bench/decode/compare_peers.sh [build folder]
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_decode"
[ -x "$bench" ] || { echo "build bench_decode first ($bench not found)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-jpeg="$work/test.jpg"
runs=7

# Median wall time in milliseconds of a command run $runs times (the fastest
# run is printed after it: on a shared machine it is the steadier figure).
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s%N)
        times+=($(( (t1 - t0) / 1000000 )))
    done
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    echo "$(sed -n "$(( (runs + 1) / 2 ))p" <<<"$sorted") (fastest $(head -1 <<<"$sorted"))"
}

echo "== our plug-in and plain libjpeg-turbo (Google Benchmark, interleaved; ratios ours / libjpeg-turbo)"
"$bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true 2>/dev/null |
    grep -E "_median|_min|^Benchmark|^Ratios|^  BM_|^    "

echo "== peers (median of $runs runs, process start included)"
if command -v vipsthumbnail >/dev/null; then
    echo "vipsthumbnail 750x500:     $(median_ms vipsthumbnail "$work/test.jpg" -s 750x500 -o "$work/vips.jpg") ms"
fi
if command -v convert >/dev/null; then
    echo "convert full decode:       $(median_ms convert "$work/test.jpg" -compress none "$work/full.bmp") ms"
    echo "convert 750x500 (scaled):  $(median_ms convert -define jpeg:size=750x500 "$work/test.jpg" -resize 750x500 "$work/small.bmp") ms"
fi
