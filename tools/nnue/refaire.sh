#!/bin/sh
# Remakes src/eval/nnue/skarvolin.nnue from nothing, as it was made (see
# tools/nnue/README.md): the modern search's self-play games with the tapered
# evaluation, then the training. Run from the repo's root after a Release
# build in build/: sh tools/nnue/refaire.sh DIR (DIR outside the repo gets
# the data and the checkpoints; a run cut short resumes where it stopped).
set -e
DIR=${1:?usage: sh tools/nnue/refaire.sh DIR}
mkdir -p "$DIR"
OUV=tests/games/ouvertures_larges.epd

# Round 1: GAMES1 games at 5,000 nodes a move, 6 threads.
GAMES1=17249
build/skarvolin-parties $GAMES1 "$DIR/gen1.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 1000 --resume 1
build/skarvolin-entraineur "$DIR/net1.nnue" "$DIR/gen1.bin" --epochs 15 --threads 6 \
  --batch 4096 --lr 0.001 --lambda 0.75 --scale 400 --seed 1 --holdout 20
cp "$DIR/net1.nnue" src/eval/nnue/skarvolin.nnue
