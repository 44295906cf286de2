#!/usr/bin/env bash
# Builds the libFuzzer target of the command interpreter in build-fuzz and runs it
# for a bounded time (FUZZ_SECONDS, 120 by default). Any crash, sanitizer report,
# leak or timeout makes the script fail; the crashing input is kept in
# build-fuzz/artefacts/ and is run once more on its own to tell whether it needs
# the history of the long-lived engine object.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$racine/build-fuzz"
secondes=${FUZZ_SECONDS:-120}

cmake -S "$racine/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

# The working corpus lives in the build tree; the seed corpus stays as committed.
# It starts again from the seeds on every run (as on a clean clone), since every
# fuzzer first replays the whole corpus; FUZZ_KEEP_CORPUS=1 keeps what earlier
# runs found.
rm -rf "$build/artefacts"
if [ "${FUZZ_KEEP_CORPUS:-0}" != 1 ]; then
    rm -rf "$build/corpus"
fi
mkdir -p "$build/corpus" "$build/artefacts"
cp "$racine"/tests/fuzz/corpus/* "$build/corpus/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cd "$build"
# Several fuzzers at once, each with its own long-lived engine, sharing the corpus
# directory (each one picks up what the others add). Every new game empties the
# two 50 MB tables, so one process manages only a few dozen inputs a second.
travailleurs=${FUZZ_WORKERS:-$(( $(nproc) > 16 ? 8 : ($(nproc) + 1) / 2 ))}
echo "fuzz: $travailleurs fuzzers for $secondes s (logs: $build/fuzz-N.log)"
pids=()
for n in $(seq 1 "$travailleurs"); do
    ./fuzz-interpreteur corpus \
        -dict="$racine/tests/fuzz/skarvolin.dict" \
        -max_total_time="$secondes" -max_len=8192 -timeout=60 -rss_limit_mb=4096 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix=artefacts/ \
        -seed="$n" >"fuzz-$n.log" 2>&1 &
    pids+=($!)
done
echoues=0
for n in $(seq 1 "$travailleurs"); do
    if ! wait "${pids[$((n - 1))]}"; then
        echoues=$((echoues + 1))
        echo "fuzz: fuzzer $n failed:"
        grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "fuzz-$n.log" | tail -n 80
    elif grep -q -E 'ERROR: |runtime error:|SUMMARY: ' "fuzz-$n.log"; then
        echoues=$((echoues + 1))
        echo "fuzz: fuzzer $n reported a problem:"
        grep -E -A30 'ERROR: |runtime error:' "fuzz-$n.log" | head -n 80
    fi
done

if [ "$echoues" -ne 0 ]; then
    for artefact in artefacts/*; do
        [ -e "$artefact" ] || continue
        echo "fuzz: replaying $artefact on a fresh engine"
        if ./fuzz-interpreteur -close_fd_mask=1 "$artefact" >replay.log 2>&1; then
            echo "fuzz: it does not fail alone: the history of earlier inputs matters"
        else
            echo "fuzz: it fails alone (see $build/replay.log)"
        fi
    done
    echo "fuzz: FAILED ($echoues of $travailleurs fuzzers)"
    exit 1
fi

# Executions of all the fuzzers, and the coverage the last report of each shows.
runs=0
for n in $(seq 1 "$travailleurs"); do
    r=$(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "fuzz-$n.log")
    runs=$((runs + ${r:-0}))
    grep -E '^#[0-9]+' "fuzz-$n.log" | tail -n 1 | sed "s/^/fuzz: fuzzer $n: /"
done
echo "fuzz: $runs inputs in $secondes s, corpus of $(ls corpus | wc -l) inputs"
echo "fuzz: passed"
