#!/bin/sh
# Profile-guided build of the engine and its tools, in build-pgo (or the tree
# given): an instrumented build is trained on the bench and on perft runs, then
# the same tree is rebuilt from the profiles. Trained on the bench alone, the
# move generator is left cold and perft runs slower than a plain build.
#
#   sh tools/speed/pgo.sh              # build-pgo/skarvolin, skarvolin-bench, skarvolin-perft
#   sh tools/speed/pgo.sh /tmp/pgo
set -eu

racine=$(cd "$(dirname "$0")/../.." && pwd)
arbre=${1:-$racine/build-pgo}
jobs=${JOBS:-$(nproc)}
cibles="--target skarvolin --target skarvolin-bench --target skarvolin-perft"

# 1. Instrumented build; profiles of an earlier training are dropped.
cmake -S "$racine" -B "$arbre" -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_TESTS=OFF \
    -DSKARVOLIN_PGO=GENERATE
find "$arbre" -name '*.gcda' -delete
cmake --build "$arbre" -j "$jobs" $cibles

# 2. Training: the search, the move generator, and a short UCI game.
"$arbre/skarvolin-bench" 5 >/dev/null
"$arbre/skarvolin-perft" 5 >/dev/null
"$arbre/skarvolin-perft" 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -" \
    >/dev/null
printf 'uci\nisready\nucinewgame\nposition startpos moves e2e4\ngo wtime 2000 btime 2000\nquit\n' |
    "$arbre/skarvolin" >/dev/null

# 3. The same tree rebuilt from the profiles.
cmake -S "$racine" -B "$arbre" -DSKARVOLIN_PGO=USE
cmake --build "$arbre" -j "$jobs" $cibles
"$arbre/skarvolin-bench" 5 | tail -n 1
