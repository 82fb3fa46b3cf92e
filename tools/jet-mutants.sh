#!/bin/bash
# Damaged copies of the two public Jet files (some bytes changed, or the file cut short) run through
# `docreg-db import`, counting how each run ended: every one must end in a message naming the file, within the
# time limit, with no target file (nor a temporary one) left behind.
#
#   tools/jet-mutants.sh DOCREG_DB COUNT [SEED] [SCRATCH]
#
# Exits 1 when any run crashed the tool, ran past the time limit, flooded the terminal, left a target, or failed
# without naming the file. The scratch folder (a new temporary one by default) is removed at the end.
set -u

tool=${1:?usage: jet-mutants.sh DOCREG_DB COUNT [SEED] [SCRATCH]}
count=${2:?usage: jet-mutants.sh DOCREG_DB COUNT [SEED] [SCRATCH]}
seed=${3:-1}
scratch=${4:-$(mktemp -d)}
fixtures=$(cd "$(dirname "$0")/../tests/fixtures/jet" && pwd)
# The reader's own limit on silence, and the limit on a whole run beyond which it counts as a time-out.
reader_limit=5
run_limit=30
# More output than this is a flood.
longest_output=65536

mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
RANDOM=$seed
# Not in a subshell, so that the seed gives the same mutants every time.
random_below() { random=$((((RANDOM << 17) ^ (RANDOM << 2) ^ (RANDOM & 3)) % $1)); }

declare -A endings=()
crashes=0 timeouts=0 floods=0 left=0 unnamed=0 imported=0
for ((i = 0; i < count; i++)); do
    if ((i % 2 == 0)); then source=nwind.mdb; else source=DateTestDatabase.mdb; fi
    mutant=$scratch/mutant-$i.mdb
    cp "$fixtures/$source" "$mutant"
    size=$(stat -c %s "$mutant")
    if ((i % 4 < 2)); then
        kind="bytes changed"
        for ((b = 0, n = 1 + RANDOM % 48; b < n; b++)); do
            random_below "$size"
            printf "\\x$(printf %02x $((RANDOM % 256)))" | dd of="$mutant" bs=1 seek=$random conv=notrunc status=none
        done
    else
        kind="cut short"
        random_below "$size"
        truncate -s $random "$mutant"
    fi
    target=$scratch/target-$i.db
    output=$(timeout -s KILL $run_limit "$tool" import --time-limit $reader_limit "$mutant" "$target" 2>&1)
    code=$?
    if ((code == 137)); then
        ((timeouts++))
        ending="time-out"
    elif ((code >= 128)); then
        ((crashes++))
        ending="crash (exit code $code)"
    elif ((code == 0)); then
        ((imported++))
        ending="imported"
    else
        # The message with the file, names and figures taken out, so that like endings count together.
        ending=$(head -1 <<<"$output" | sed -e "s|$mutant|FILE|g" -e 's/"[^"]*"/"..."/g' -e 's/[0-9][0-9.]*/N/g' \
            -e 's/^docreg-db: //' | cut -c1-150)
        if [[ $output != *"$mutant"* && $ending != *"holds no registers"* ]]; then
            ((unnamed++))
            echo "run $i ($source, $kind) failed without naming the file: $(head -c 300 <<<"$output")"
        fi
    fi
    if ((${#output} > longest_output)); then
        ((floods++))
        echo "run $i ($source, $kind) printed ${#output} bytes"
    fi
    if compgen -G "$target*" >/dev/null; then
        ((left++))
        echo "run $i ($source, $kind) left $(ls "$target"*)"
        rm -f "$target"*
    fi
    endings["$kind: $ending"]=$((${endings["$kind: $ending"]:-0} + 1))
    rm -f "$mutant"
done

echo "$count mutants (seed $seed):"
for ending in "${!endings[@]}"; do
    echo "    ${endings[$ending]}  $ending"
done | sort -k2
echo "crashes $crashes, time-outs $timeouts, floods $floods, targets left $left, failures not naming the file $unnamed"
((crashes + timeouts + floods + left + unnamed == 0))
