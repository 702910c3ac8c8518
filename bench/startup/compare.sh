#!/bin/bash
# Time to "Startup complete." of tolvex beside the time to "ready" of a
# minimal toolkit program showing one frame, interleaved on one display.
# The same work on both sides: start the process, bring the toolkit up, reach
# the main loop; tolvex also opens (after the first round: finds) its catalog.
# Usage: bench/startup/compare.sh [rounds] (from the repository root, after
# `make build` (or `make bench` with BUILD=build-bench); run inside xvfb-run when there is no display).
set -euo pipefail
rounds=${1:-10}
build=${BUILD:-build}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state TMPDIR=$home/tmp
mkdir -p "$TMPDIR"

# Milliseconds from the start of "$@" until a line with $1 appears on stderr.
time_until() {
    local marker=$1; shift
    local start end line
    start=$(date +%s%N)
    coproc RUN { exec "$@" 2>&1 >/dev/null; }
    while IFS= read -r line <&"${RUN[0]}"; do
        if [[ $line == *"$marker"* ]]; then break; fi
    done
    end=$(date +%s%N)
    kill -TERM "$RUN_PID" 2>/dev/null || true
    wait "$RUN_PID" 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
}

ours=0; peer=0
for ((i = 0; i < rounds; i++)); do
    o=$(TOLVEX_DEBUG=1 time_until "Startup complete." "$build/bin/tolvex")
    p=$(time_until "ready" "$build/bin/bench_startup_minimal_frame")
    echo "round $i: tolvex ${o} ms, minimal frame ${p} ms"
    ours=$((ours + o)); peer=$((peer + p))
done
echo "total: tolvex ${ours} ms, minimal frame ${peer} ms"
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "ratio ours/peer: %.2f\n", o / p }'
