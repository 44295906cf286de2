#!/bin/sh
# Remakes the tuning data and the table of the tapered evaluation's weights:
#   sh tools/accord.sh [DIR]        (DIR: where the data goes, accord by default)
# from a Release build in build/ (BUILD=... for another). The games take about an
# hour on 8 cores; the tuning a few minutes. Both are the same from run to run:
# each game depends on its seed alone, and the tuner on the data alone.
set -eu
BUILD=${BUILD:-build}
DIR=${1:-accord}
mkdir -p "$DIR"

# Self-play: GAMES_D6 games at depth 6, then GAMES_D5 at depth 5 (other seeds).
"$BUILD"/skarvolin-parties 6000 "$DIR"/parties-d6.txt --threads 8 --depth 6 --seed 1
"$BUILD"/skarvolin-parties 6000 "$DIR"/parties-d5.txt --threads 8 --depth 5 --seed 1000001
cat "$DIR"/parties-d6.txt "$DIR"/parties-d5.txt > "$DIR"/positions.txt

# The weights, from the hand-set start in tools/poids_depart.h.
"$BUILD"/skarvolin-accordeur "$DIR"/positions.txt src/movegen/evaluation_poids.h \
    --epochs 600 --rate 1 --l2 3e-8 --pawn 100 --threads 8
