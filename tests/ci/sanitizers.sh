#!/usr/bin/env bash
# Builds the engine and its whole test-suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, -fno-sanitize-recover=all) in build-asan and
# runs every test there: the unit tests, the transcripts, the robustness sessions
# and the refereed games, all against the instrumented executable. Any sanitizer
# report fails its test (the engine's exit code changes and the drivers treat any
# output on standard error as a failure).
#
# SKARVOLIN_ASAN_SKIP_GAMES=1 leaves the games out.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$racine/build-asan"
drapeaux="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$racine" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$drapeaux" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# games.arbitre plays a faulty stand-in, never the engine; the games at 10 s
# a move go through the same code as the shorter ones, at ten times their time.
exclus=(-E '^games\.(arbitre|complet\.10s)$')
if [ "${SKARVOLIN_ASAN_SKIP_GAMES:-0}" = 1 ]; then
    exclus=(-LE games)
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${exclus[@]}"
echo "sanitizers: passed"
