#!/bin/sh
# Times libvips (vips CLI) on the same 6000 x 4000 operations as
# bench_filters: Gaussian blur, sharpen, rotate by 7 degrees. Run after
# building bench_filters; prints wall-clock milliseconds per operation.
# Usage: compare_peers.sh [build-dir]
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vips=$(command -v vips) || { echo "vips not installed" >&2; exit 1; }

# A 6000 x 4000 8-bit RGB picture with noise, in vips' own format.
"$vips" gaussnoise "$work/n.v" 6000 4000 --mean 128 --sigma 40
"$vips" bandjoin "$work/n.v $work/n.v $work/n.v" "$work/rgb.v"
"$vips" cast "$work/rgb.v" "$work/u8.v" uchar
"$vips" copy "$work/u8.v" "$work/in.v" --interpretation srgb

ms() {
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}
best() {  # best of three runs
    b=999999
    for _ in 1 2 3; do
        t=$(ms "$@")
        [ "$t" -lt "$b" ] && b=$t
    done
    echo "$b"
}
# Our radius 10 is two triangle passes of variance 0.1875 r^2: sigma 4.33.
echo "vips gaussblur sigma 4.33:  $(best "$vips" gaussblur "$work/in.v" "$work/o1.v" 4.33) ms"
echo "vips sharpen sigma 1.73:    $(best "$vips" sharpen "$work/in.v" "$work/o2.v" --sigma 1.73) ms"
echo "vips rotate 7 (bicubic):    $(best "$vips" rotate "$work/in.v" "$work/o3.v" 7 --interpolate bicubic) ms"
if [ -x "$build/bin/bench_filters" ]; then
    "$build/bin/bench_filters" --benchmark_min_time=0.5
fi
