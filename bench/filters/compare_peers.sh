#!/bin/sh
# Times libvips (vips CLI) on the same 6000 x 4000 operations as
# bench_filters: Gaussian blur, sharpen, rotate by 7 degrees, and the tone,
# colour and neighbourhood filters (a three-band lookup table, a 3 x 3
# recombination, 3 x 3 and 5 x 5 medians, a 5 x 5 integer convolution). Run
# after building bench_filters; prints wall-clock milliseconds per operation
# (each includes starting vips and writing its output file), then runs
# bench_filters with our filters and the OpenCV ones interleaved.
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

# The tone and colour filters. A three-band table (the identity: the same
# lookups as any other), the channel mixer's weights into all three bands,
# the Gauss 5 x 5 kernel with its sum as the scale.
"$vips" identity "$work/lut.v" --bands 3
printf '3 3\n0.15 0.45 0.40\n0.15 0.45 0.40\n0.15 0.45 0.40\n' > "$work/mix.mat"
printf '5 5 577 0\n2 7 12 7 2\n7 31 52 31 7\n15 52 127 52 15\n7 31 52 31 7\n2 7 12 7 2\n' > "$work/gauss.mat"
echo "vips maplut (3 bands):      $(best "$vips" maplut "$work/in.v" "$work/o4.v" "$work/lut.v") ms"
echo "vips recomb 3 x 3:          $(best "$vips" recomb "$work/in.v" "$work/o5.v" "$work/mix.mat") ms"
echo "vips rank 3 x 3 median:     $(best "$vips" rank "$work/in.v" "$work/o6.v" 3 3 4) ms"
echo "vips rank 5 x 5 median:     $(best "$vips" rank "$work/in.v" "$work/o7.v" 5 5 12) ms"
echo "vips conv 5 x 5 integer:    $(best "$vips" conv "$work/in.v" "$work/o8.v" "$work/gauss.mat" --precision integer) ms"
if [ -x "$build/bin/bench_filters" ]; then
    "$build/bin/bench_filters" --benchmark_min_time=0.5 --benchmark_repetitions=7 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
fi
