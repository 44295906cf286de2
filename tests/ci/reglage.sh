#!/usr/bin/env bash
# The tuning build (-DSKARVOLIN_REGLAGE=ON) in build-reglage, only what its
# checks need: with its defaults the modern search is the release's, node for
# node (the bench signature); its options set the search's numbers (the unit
# tests of the table and of the options); the SPSA tuner plays one iteration of
# two games against it.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$racine/build-reglage"

cmake -S "$racine" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_WERROR=ON \
    -DSKARVOLIN_REGLAGE=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target skarvolin skarvolin-bench skarvolin-tests
"$build/tests/skarvolin-tests" --gtest_brief=1 --gtest_filter='Parametres.*:Reglage*'
# The modern bench's signature is the release build's (tests/bench.cmake holds it).
ctest --test-dir "$build" --output-on-failure -R '^(bench\.modern|tuning\.spsa)$'
echo "reglage: passed"
