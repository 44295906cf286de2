#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and runs them for a bounded time
# (FUZZ_SECONDS, 120 by default, per phase): first the default mode's interpreter
# and the full-UCI mode (with one thread, and with two to four) side by side, then
# the rules core alone. Any crash,
# sanitizer report, leak or timeout makes the script fail; the crashing input is
# kept in build-fuzz/artefacts/ and is run once more on its own to tell whether
# it needs the history of the long-lived engine object.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$racine/build-fuzz"
secondes=${FUZZ_SECONDS:-120}

cmake -S "$racine/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

# Each target: its seed corpus, its dictionary, its longest input.
declare -A graines=([fuzz-interpreteur]=corpus [fuzz-uci-complet]=corpus-uci-complet
    [fuzz-uci-fils]=corpus-uci-fils [fuzz-regles]=corpus-regles)
declare -A dictionnaires=([fuzz-interpreteur]=skarvolin.dict [fuzz-uci-complet]=uci_complet.dict
    [fuzz-uci-fils]=uci_fils.dict [fuzz-regles]=regles.dict)
declare -A longueurs=([fuzz-interpreteur]=8192 [fuzz-uci-complet]=8192 [fuzz-uci-fils]=4096
    [fuzz-regles]=128)

# The working corpora live in the build tree; the seed corpora stay as committed.
# They start again from the seeds on every run (as on a clean clone), since every
# fuzzer first replays its whole corpus; FUZZ_KEEP_CORPUS=1 keeps what earlier
# runs found.
rm -rf "$build/artefacts"
mkdir -p "$build/artefacts"
for cible in "${!graines[@]}"; do
    corpus="$build/${graines[$cible]}"
    if [ "${FUZZ_KEEP_CORPUS:-0}" != 1 ]; then
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus"
    cp "$racine/tests/fuzz/${graines[$cible]}"/* "$corpus/"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cd "$build"
# Several fuzzers of a target at once, each with its own long-lived engine, sharing
# the target's corpus directory (each one picks up what the others add). Every new
# game empties the two 50 MB tables, so an interpreter fuzzer manages only a few
# hundred inputs a second; the rules fuzzer never empties them.
travailleurs=${FUZZ_WORKERS:-$(( $(nproc) > 16 ? 8 : ($(nproc) + 1) / 2 ))}
lances=()  # "target number pid" of every fuzzer started
lancer() {  # target, count
    local cible=$1 nombre=$2 n
    for n in $(seq 1 "$nombre"); do
        "./$cible" "${graines[$cible]}" \
            -dict="$racine/tests/fuzz/${dictionnaires[$cible]}" \
            -max_total_time="$secondes" -max_len="${longueurs[$cible]}" -timeout=60 \
            -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 \
            -artifact_prefix="artefacts/$cible-" -seed="$n" >"$cible-$n.log" 2>&1 &
        lances+=("$cible $n $!")
    done
}

echoues=0
attendre() {
    local entree cible n pid
    for entree in "${lances[@]}"; do
        read -r cible n pid <<<"$entree"
        if ! wait "$pid"; then
            echoues=$((echoues + 1))
            echo "fuzz: $cible $n failed:"
            grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$cible-$n.log" | tail -n 80
        elif grep -q -E 'ERROR: |runtime error:|SUMMARY: ' "$cible-$n.log"; then
            echoues=$((echoues + 1))
            echo "fuzz: $cible $n reported a problem:"
            grep -E -A30 'ERROR: |runtime error:' "$cible-$n.log" | head -n 80
        fi
    done
}

# Executions of each fuzzer of a target, their sum, and the coverage its last
# report shows.
bilan() {  # target, count
    local cible=$1 nombre=$2 n r somme=0
    for n in $(seq 1 "$nombre"); do
        r=$(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$cible-$n.log")
        somme=$((somme + ${r:-0}))
        echo "fuzz: $cible $n: ${r:-0} inputs; $(grep -E '^#[0-9]+' "$cible-$n.log" | tail -n 1)"
    done
    echo "fuzz: $cible: $somme inputs in $secondes s by $nombre fuzzers," \
        "corpus of $(ls "${graines[$cible]}" | wc -l) inputs"
}

# Phase 1: the two interpreters share the workers; the full-UCI mode's half is
# split between one thread and several (each of those fuzzers runs up to five
# threads, though its searches are short). With a single worker the three
# fuzzers share it: the phase lasts as long either way.
interpreteurs=$(( (travailleurs + 1) / 2 ))
complets=$(( travailleurs / 4 > 0 ? travailleurs / 4 : 1 ))
fils=$(( travailleurs / 2 - complets > 0 ? travailleurs / 2 - complets : 1 ))
echo "fuzz: $interpreteurs + $complets + $fils fuzzers (interpreter, full UCI, full UCI" \
    "with 2-4 threads) for $secondes s (logs: $build/fuzz-TARGET-N.log)"
lancer fuzz-interpreteur "$interpreteurs"
lancer fuzz-uci-complet "$complets"
lancer fuzz-uci-fils "$fils"
attendre

# Phase 2: the rules core, on every worker.
if [ "$echoues" -eq 0 ]; then
    echo "fuzz: $travailleurs fuzzers (rules core) for $secondes s"
    lances=()
    lancer fuzz-regles "$travailleurs"
    attendre
fi

if [ "$echoues" -ne 0 ]; then
    for artefact in artefacts/*; do
        [ -e "$artefact" ] || continue
        cible=${artefact#artefacts/}
        cible=${cible%%-crash-*}
        cible=${cible%%-leak-*}
        cible=${cible%%-timeout-*}
        cible=${cible%%-oom-*}
        echo "fuzz: replaying $artefact on a fresh $cible"
        if "./$cible" -close_fd_mask=1 "$artefact" >replay.log 2>&1; then
            echo "fuzz: it does not fail alone: the history of earlier inputs matters"
        else
            echo "fuzz: it fails alone (see $build/replay.log)"
        fi
    done
    echo "fuzz: FAILED ($echoues fuzzers)"
    exit 1
fi

bilan fuzz-interpreteur "$interpreteurs"
bilan fuzz-uci-complet "$complets"
bilan fuzz-uci-fils "$fils"
bilan fuzz-regles "$travailleurs"
echo "fuzz: passed"
