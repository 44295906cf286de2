#!/usr/bin/env bash
# Builds the engine and its unit tests with ThreadSanitizer (clang, link-time
# optimisation off) in build-tsan, and runs the threaded searches there: the
# unit tests of the modern search's threads, and the full mode's threads case
# (searches on several threads stopped at random moments, options changed
# between them). Any report of the sanitizer fails the run: the unit tests exit
# with an error, and the session driver treats output on standard error as one.
#
# Kept small in CPU time: a handful of threads, a few seconds of searching.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$racine/build-tsan"
drapeaux="-fsanitize=thread -fno-omit-frame-pointer -g"

cmake -S "$racine" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DSKARVOLIN_LTO=OFF \
    -DCMAKE_CXX_FLAGS="$drapeaux" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j "$(nproc)" --target skarvolin skarvolin-tests

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
"$build/tests/skarvolin-tests" --gtest_brief=1 --gtest_filter='RechercheModerneFils.*'
python3 "$racine/tests/uci_complet/uci_complet.py" --engine "$build/skarvolin" \
    --slow 10 --many 8 threads multipv
echo "tsan: passed"
