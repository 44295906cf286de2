#!/bin/sh
# Remakes the tuning data and the table of the tapered evaluation's weights:
#   sh tools/tuning/accord.sh [DIR]        (DIR: where the data goes, accord by default)
# from a Release build in build/ (BUILD=... for another). The games take about an
# hour on 8 cores; the tuning a few minutes. Both are the same from run to run:
# each game depends on its seed alone, and the tuner on the data (and its --threads).
#
# The table in the source: 6000 games (seed 1, depth 6), 328135 positions, every
# tenth game held out. K 0.4373 fitted to the hand-set start; error 0.088360
# (training) and 0.091488 (held out) before; after, for the table as built,
# 0.087059 and 0.090732 (skarvolin-accordeur positions.txt --epochs 0 --k 0.4092,
# the K of the weights once scaled to a pawn of 100). Those games were played
# by a skarvolin-parties that kept one engine object a thread, whose search state
# carried from game to game: a run of this script plays games of the same kind
# but not the same ones, and from then on the same ones every time.
#
# In the modern search, at 5+0.05 from tests/games/ouvertures.epd and
# ouvertures_larges.epd (tools/matches/sprt.py --elo0 0 --elo1 20 -j8), against the
# hand-set table: --l2 1e-7, H1 accepted, 411 games, W/D/L 162/129/120, Elo
# +35.6 +- 28.0; again on main's modern search (1a46604, bench 719851 against
# 777877), H1 accepted, 229 games, W/D/L 101/71/57, Elo +67.6 +- 37.9. --l2 3e-8
# (the least held-out error, 0.090584): H0 accepted, 526 games, W/D/L
# 173/158/195, Elo -14.5 +- 24.9.
set -eu
BUILD=${BUILD:-build}
DIR=${1:-accord}
mkdir -p "$DIR"

# Self-play: 6000 games at depth 6 (at most 300000 nodes a move).
"$BUILD"/skarvolin-parties 6000 "$DIR"/positions.txt --threads 8 --depth 6 --seed 1

# The weights, from the hand-set start in tools/tuning/poids_depart.h.
"$BUILD"/skarvolin-accordeur "$DIR"/positions.txt src/eval/modern/poids.h \
    --epochs 600 --rate 1 --l2 1e-7 --pawn 100 --threads 8
