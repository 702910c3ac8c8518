#!/bin/bash
# Runs every fuzzer of a fuzz build folder for a while from its seed corpus
# and reports, per fuzzer, the seeds it started from, the coverage edges it
# reached and the inputs it ran. Fails when a fuzzer finds a crash, a leak,
# a timeout or an out-of-memory.
#
#   scripts/fuzz_smoke.sh <fuzz build folder> [seconds per fuzzer] [fuzzers at once]
set -u
build=${1:?usage: fuzz_smoke.sh <fuzz build folder> [seconds] [jobs]}
seconds=${2:-60}
jobs=${3:-$(nproc)}
seeds="$build/fuzz-seeds"
work="$build/fuzz-smoke"
[ -d "$seeds" ] || { echo "no seeds in $seeds: build the fuzz folder first (make fuzz)" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work"
# The leaks of outside libraries the sanitizer build suppresses.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/cmake/sanitize/lsan.supp:print_suppressions=0"
# Allocation stacks through libraries without frame pointers (glib) are only
# whole with the slow unwinder, which the suppressions need to name them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

run_one() {
    local name=$1 build=$2 seeds=$3 work=$4 seconds=$5
    local corpus="$work/$name/corpus" log="$work/$name/log"
    mkdir -p "$corpus" "$work/$name/findings"
    # New inputs go to the scratch corpus; the seeds are only read.
    "$build/bin/$name" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -timeout=30 \
        -artifact_prefix="$work/$name/findings/" "$corpus" "$seeds/$name" >"$log" 2>&1
    echo $? >"$work/$name/status"
}
export -f run_one

ls "$seeds" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seeds" "$work" "$seconds"

failed=0
printf '%-34s %6s %8s %10s  %s\n' fuzzer seeds edges runs result | tee "$work/report.txt"
for dir in "$seeds"/*/; do
    name=$(basename "$dir")
    log="$work/$name/log"
    count=$(ls -A "$dir" | wc -l)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    runs=$(grep 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    status=$(cat "$work/$name/status" 2>/dev/null || echo 1)
    result=ok
    if [ "$status" != 0 ]; then
        result="FOUND: $(grep -m1 -oE 'ERROR: [A-Za-z]+: [^ ]+|SUMMARY: [A-Za-z]+: [a-z-]+|out-of-memory|timeout' "$log" | head -1) (see $log)"
        failed=1
    fi
    printf '%-34s %6s %8s %10s  %s\n' "$name" "$count" "${edges:-?}" "${runs:-?}" "$result" | tee -a "$work/report.txt"
done
exit $failed
