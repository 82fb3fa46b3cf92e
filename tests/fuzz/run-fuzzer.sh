#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seeds and kept crashers, with a fixed random seed so that a run
# repeats; new inputs it finds go to a scratch folder of its own, never into the source tree. On a failure it says
# where the input that did it is, and how to keep it as a regression case.
#
#     run-fuzzer.sh FUZZER SECONDS SEED_FOLDER REGRESSION_FOLDER SCRATCH_FOLDER
set -euo pipefail
if [ $# -ne 5 ]; then
    echo "usage: $0 FUZZER SECONDS SEED_FOLDER REGRESSION_FOLDER SCRATCH_FOLDER" >&2
    exit 2
fi
fuzzer=$1 seconds=$2 seeds=$3 regressions=$4 scratch=$5

rm -rf "$scratch"
mkdir -p "$scratch/found"
inputs=("$scratch/found" "$seeds")
# A target whose fuzzing has found nothing yet has no folder of regressions.
[ -d "$regressions" ] && inputs+=("$regressions")
status=0
"$fuzzer" -max_total_time="$seconds" -seed="${DOCREG_FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$scratch/" "${inputs[@]}" 2>"$scratch/log" || status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$scratch/log" || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$scratch/log"
    for input in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
        [ -e "$input" ] || continue
        echo "$(basename "$fuzzer") failed on $input; once fixed, keep it: cp $input $regressions/"
    done
fi
exit "$status"
