#!/usr/bin/env bash
# One interleaved run of bench_encode and the ratios of its medians:
# ours (the image file writer) over the plain work.
#   bench/encode/compare.sh [build folder]
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_encode"
[ -x "$bench" ] || { echo "build bench_encode first ($bench not found)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["benchmarks"]
get = lambda name, agg: next(r["real_time"] for r in rows if r["run_name"] == name and r.get("aggregate_name") == agg)
for name in ["BM_WriterJpeg", "BM_PlainLibjpeg", "BM_Cjpeg", "BM_WriterPng", "BM_PlainLibpng"]:
    print(f"{name:18s} median {get(name, 'median'):8.1f} ms   fastest {get(name, 'min'):8.1f} ms")
for ours, peer in [("BM_WriterJpeg", "BM_Cjpeg"), ("BM_WriterJpeg", "BM_PlainLibjpeg"), ("BM_WriterPng", "BM_PlainLibpng")]:
    print(f"{ours} / {peer}: {get(ours, 'median') / get(peer, 'median'):.2f}x (fastest {get(ours, 'min') / get(peer, 'min'):.2f}x)")
PY
