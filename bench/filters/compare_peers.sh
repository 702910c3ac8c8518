#!/bin/sh
# Times libvips (vips CLI) on the same 6000 x 4000 operations as
# bench_filters, interleaved with ours round by round, and prints the ratios
# ours / vips of the medians. Run after building bench_filters.
# Usage: compare_peers.sh [build-dir] [rounds]
#
# How the work is matched: the blurs at equal spread (the sigma our blur of
# radius 10 measurably has, asked of bench_filters, not the nominal radius);
# the sharpening at the sigma of our radius 4 (vips sharpens the L channel
# with its own gain curve, ours the luma at 200 %: the nearest operation);
# bicubic turns of 7 degrees of the same 24-bit picture. vips runs as a
# process that maps its input and writes its output: each ratio is given
# against the whole command, and against the command less a plain
# `vips copy` of the same picture (its start, reading and writing).
set -eu
build=${1:-build}
rounds=${2:-5}
bench="$build/bin/bench_filters"
[ -x "$bench" ] || { echo "build bench_filters first ($bench)" >&2; exit 1; }
vips=$(command -v vips) || { echo "vips not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sigma10=$("$bench" --sigma_of_radius=10)
sigma4=$("$bench" --sigma_of_radius=4)
echo "measured sigma: radius 10 -> $sigma10, radius 4 -> $sigma4"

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
# Our milliseconds per operation, from one run of the three benchmarks.
ours() {
    "$bench" --benchmark_repetitions=1 --benchmark_format=json --benchmark_min_time=0.3 \
        --benchmark_filter='^BM_GaussianBlur/10/|^BM_UnsharpMask/|^BM_Rotate7/bits:24/route:0/' 2>/dev/null |
        awk -F'[": ,]+' '/"name":/ {name=$3} /"real_time":/ {t[name]=$3}
            END {for (n in t) {if (n ~ /^BM_GaussianBlur/) b=t[n]; if (n ~ /^BM_Unsharp/) u=t[n]; if (n ~ /^BM_Rotate7/) r=t[n]}
                 printf "%.1f %.1f %.1f\n", b, u, r}'
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

: >"$work/t"
i=0
while [ "$i" -lt "$rounds" ]; do
    echo "copy $(ms "$vips" copy "$work/in.v" "$work/o0.v")" >>"$work/t"
    echo "blur $(ms "$vips" gaussblur "$work/in.v" "$work/o1.v" "$sigma10")" >>"$work/t"
    echo "sharpen $(ms "$vips" sharpen "$work/in.v" "$work/o2.v" --sigma "$sigma4")" >>"$work/t"
    echo "rotate $(ms "$vips" rotate "$work/in.v" "$work/o3.v" 7 --interpolate bicubic)" >>"$work/t"
    set -- $(ours)
    echo "ours-blur $1" >>"$work/t"
    echo "ours-sharpen $2" >>"$work/t"
    echo "ours-rotate $3" >>"$work/t"
    i=$((i + 1))
done

m() { awk -v k="$1" '$1 == k {print $2}' "$work/t" | median; }
copy=$(m copy)
echo "medians of $rounds interleaved rounds (ms); vips copy of the picture: $copy"
for op in blur sharpen rotate; do
    o=$(m "ours-$op")
    v=$(m "$op")
    awk -v op="$op" -v o="$o" -v v="$v" -v c="$copy" 'BEGIN {
        net = v - c; if (net < 1) net = 1
        printf "  %-8s ours %7.1f  vips %7.1f (less copy %7.1f)  ours/vips %.2fx (%.2fx)\n", op, o, v, net, o / v, o / net
    }'
done

# The tone, colour and neighbourhood filters against the nearest vips
# operations, in rounds of their own: a three-band lookup table (the identity:
# the same lookups as any curve) against our curves, the channel mixer's
# weights into all three bands (vips writes float, one more conversion than
# ours), the 3 x 3 median and the Gauss 5 x 5 kernel with its sum as the scale
# (vips rounds the quotient, ours truncates: the same work).
"$vips" identity "$work/lut.v" --bands 3
printf '3 3\n0.15 0.45 0.40\n0.15 0.45 0.40\n0.15 0.45 0.40\n' >"$work/mix.mat"
printf '5 5 577 0\n2 7 12 7 2\n7 31 52 31 7\n15 52 127 52 15\n7 31 52 31 7\n2 7 12 7 2\n' >"$work/gauss.mat"
ours_tone() {
    "$bench" --benchmark_repetitions=1 --benchmark_format=json --benchmark_min_time=0.3 \
        --benchmark_filter='^BM_Curves|^BM_ChannelMixer|^BM_Median3x3|^BM_Convolve5x5' 2>/dev/null |
        awk -F'[": ,]+' '/"name":/ {name=$3} /"real_time":/ {t[name]=$3}
            END {for (n in t) {if (n ~ /^BM_Curves/) a=t[n]; if (n ~ /^BM_ChannelMixer/) b=t[n];
                               if (n ~ /^BM_Median3x3/) c=t[n]; if (n ~ /^BM_Convolve5x5/) d=t[n]}
                 printf "%.1f %.1f %.1f %.1f\n", a, b, c, d}'
}
: >"$work/u"
i=0
while [ "$i" -lt "$rounds" ]; do
    echo "copy $(ms "$vips" copy "$work/in.v" "$work/o0.v")" >>"$work/u"
    echo "lut $(ms "$vips" maplut "$work/in.v" "$work/o4.v" "$work/lut.v")" >>"$work/u"
    echo "mixer $(ms "$vips" recomb "$work/in.v" "$work/o5.v" "$work/mix.mat")" >>"$work/u"
    echo "median $(ms "$vips" rank "$work/in.v" "$work/o6.v" 3 3 4)" >>"$work/u"
    echo "conv $(ms "$vips" conv "$work/in.v" "$work/o7.v" "$work/gauss.mat" --precision integer)" >>"$work/u"
    set -- $(ours_tone)
    echo "ours-lut $1" >>"$work/u"
    echo "ours-mixer $2" >>"$work/u"
    echo "ours-median $3" >>"$work/u"
    echo "ours-conv $4" >>"$work/u"
    i=$((i + 1))
done
n() { awk -v k="$1" '$1 == k {print $2}' "$work/u" | median; }
copy=$(n copy)
echo "tone and colour filters, medians of $rounds interleaved rounds (ms); vips copy: $copy"
for op in lut mixer median conv; do
    o=$(n "ours-$op")
    v=$(n "$op")
    awk -v op="$op" -v o="$o" -v v="$v" -v c="$copy" 'BEGIN {
        net = v - c; if (net < 1) net = 1
        printf "  %-8s ours %7.1f  vips %7.1f (less copy %7.1f)  ours/vips %.2fx (%.2fx)\n", op, o, v, net, o / v, o / net
    }'
done
