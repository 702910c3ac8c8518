#!/usr/bin/env bash
# Times bench_develop's 6000 x 4000 14-bit DNG through darktable-cli (OpenCL
# off, a throw-away configuration folder) and rawtherapee-cli, each writing a
# full-size 16-bit TIFF, beside our own decode + full render + TIFF write.
# A peer whose output is not full size counts as failed, so that it cannot
# flatter the ratio.
#   bench/develop/compare_peers.sh [build folder]   (RUNS=n, BENCH_ARGS=--no-denoise)
set -euo pipefail
build=${1:-build-bench}
bench="$build/bin/bench_develop"
[ -x "$bench" ] || { echo "build bench_develop first ($bench not found)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-dng="$work/test.dng"
runs=${RUNS:-3}

# Median wall time in milliseconds of a command run $runs times.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed"; return; }
        t1=$(date +%s%N)
        times+=($(( (t1 - t0) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

# Full size: RawTherapee leaves out a border of 4 pixels of the sensor, so a
# picture within 16 pixels of 6000 x 4000 counts.
full_size() {
    [ -f "$1" ] || return 1
    local w h
    read -r w h < <(tiffinfo "$1" 2>/dev/null | awk '/Image Width/ {print $3, $6; exit}')
    [ -n "$w" ] && [ "$w" -ge 5984 ] && [ "$h" -ge 3984 ]
}

echo "== ours (decode + full render + 16-bit TIFF write, median of $runs)"
"$bench" --runs="$runs" --out="$work/ours.tif" ${BENCH_ARGS:-} | tee "$work/ours.txt"
ours=$(awk '/total/ {print $2}' "$work/ours.txt")

if command -v darktable-cli >/dev/null; then
    dt() {
        rm -f "$work/dt.tif"
        darktable-cli "$work/test.dng" "$work/dt.tif" --core --configdir "$work/dtconf" --disable-opencl \
            --conf plugins/imageio/format/tiff/bpp=16
    }
    t=$(median_ms dt)
    if [ "$t" != failed ] && full_size "$work/dt.tif"; then
        echo "darktable-cli: $t ms; ratio ours/darktable-cli = $(awk -v a="$ours" -v b="$t" 'BEGIN {printf "%.2f", a / b}')"
    else
        echo "darktable-cli: failed or not full size"
    fi
fi
if command -v rawtherapee-cli >/dev/null; then
    rt() { rawtherapee-cli -Y -t -b16 -o "$work/rt.tif" -c "$work/test.dng"; }
    t=$(median_ms rt)
    if [ "$t" != failed ] && full_size "$work/rt.tif"; then
        echo "rawtherapee-cli: $t ms; ratio ours/rawtherapee-cli = $(awk -v a="$ours" -v b="$t" 'BEGIN {printf "%.2f", a / b}')"
    else
        echo "rawtherapee-cli: failed or not full size"
    fi
fi
