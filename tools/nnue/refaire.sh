#!/bin/sh
# Remakes src/eval/nnue/skarvolin.nnue from nothing, as it was made (see
# tools/nnue/README.md): the modern search's self-play games with the tapered
# evaluation and a first network trained on them; the games of that network
# and a second network trained on both rounds; the games of the second and a
# third network trained on three rounds; the games of the third and a fourth
# network trained on four; the games of the fourth and a fifth network
# trained on five; the games of the fifth and the sixth network, trained on
# all six; the games of the sixth and the seventh network, the sixth trained
# on them from its own weights; more games of the sixth and the eighth
# network, the seventh trained on all of round 7's games from its own
# weights, which is the one kept. The trainer gives
# every network eight output buckets; networks 1 to 6 were trained with one
# output, so the networks this script makes on the way are not those that
# played rounds 2 to 6 (network 6 with buckets played round 7).
# Run from the repo's root after a Release build in build/:
# sh tools/nnue/refaire.sh DIR (DIR outside the repo gets the data and the
# checkpoints; a run cut short resumes where it stopped). About 7 hours of
# games and 40 minutes of training on 6 threads of this machine (the third
# round's games took 59 minutes on 13 threads, the fourth's 22 on 14, the
# fifth's about 50 on 7 to 14, the sixth's 33 on 14, the seventh's 21 on 6, its
# 53,500 games in all about 57 on 6).
#
# sh tools/nnue/refaire.sh --manifests (THREADS=N in the environment) trains
# the network instead from the data files whose manifests are committed in
# tools/nnue/manifestes/ (each checked against its manifest, found in the data
# folder, $SKARVOLIN_DATA or ~/.local/share/skarvolin/data), in the order of
# their seeds, fine-tuning network 7 as round 8 did (tools/nnue/donnees.py
# train --init), into the data folder's refait.nnue, then copies it into the
# repo.
set -e
if [ "$1" = --manifests ]; then
  set -- tools/nnue/manifestes/*.json
  [ -e "$1" ] || { echo "refaire.sh: no manifest in tools/nnue/manifestes/" >&2; exit 2; }
  DONNEES=${SKARVOLIN_DATA:-$HOME/.local/share/skarvolin/data}
  # Network 8 is network 7 (the default from commit 5d221f2 on) fine-tuned on
  # the manifests' files; 3 threads give its bytes.
  git show 5d221f2:src/eval/nnue/skarvolin.nnue > "$DONNEES/net7.nnue"
  python3 tools/nnue/donnees.py train "$DONNEES/refait.nnue" "$@" --threads "${THREADS:-3}" \
    --init "$DONNEES/net7.nnue"
  cp "$DONNEES/refait.nnue" src/eval/nnue/skarvolin.nnue
  exit
fi
DIR=${1:?usage: sh tools/nnue/refaire.sh DIR | --manifests}
mkdir -p "$DIR"
OUV=tests/games/ouvertures_larges.epd

# Round 1: GAMES1 games at 5,000 nodes a move, 6 threads.
GAMES1=17249
build/skarvolin-parties $GAMES1 "$DIR/gen1.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 1000 --resume 1
build/skarvolin-entraineur "$DIR/net1.nnue" "$DIR/gen1.bin" --epochs 15 --threads 6 \
  --batch 4096 --lr 0.001 --lambda 0.75 --scale 170 --seed 1 --holdout 20

# Round 2: 15,189 games of the search with network 1 (same settings, seed
# 2000000), then a network trained from scratch on both rounds.
build/skarvolin-parties 15189 "$DIR/gen2.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 2000000 --nnue "$DIR/net1.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net2.nnue" "$DIR/gen1.bin" "$DIR/gen2.bin" --epochs 15 \
  --threads 6 --batch 4096 --lr 0.001 --lambda 0.75 --scale 170 --seed 1 --holdout 20

# Round 3: 89,097 games of the search with network 2 (seed 3000000), then a
# network trained from scratch on the three rounds.
build/skarvolin-parties 89097 "$DIR/gen3.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 3000000 --nnue "$DIR/net2.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net3.nnue" "$DIR/gen1.bin" "$DIR/gen2.bin" "$DIR/gen3.bin" \
  --epochs 15 --threads 6 --batch 4096 --lr 0.001 --lambda 0.75 --scale 170 --seed 1 --holdout 20

# Round 4: 38,664 games of the search with network 3 (seed 4000000), then a
# network trained from scratch on the four rounds.
build/skarvolin-parties 38664 "$DIR/gen4.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 4000000 --nnue "$DIR/net3.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net4.nnue" "$DIR/gen1.bin" "$DIR/gen2.bin" "$DIR/gen3.bin" \
  "$DIR/gen4.bin" --epochs 15 --threads 6 --batch 4096 --lr 0.001 --lambda 0.75 --scale 170 \
  --seed 1 --holdout 20
# Round 5: 45,292 games of the search with network 4 (seed 5000000), then a
# network trained from scratch on the five rounds.
build/skarvolin-parties 45292 "$DIR/gen5.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 5000000 --nnue "$DIR/net4.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net5.nnue" "$DIR/gen1.bin" "$DIR/gen2.bin" "$DIR/gen3.bin" \
  "$DIR/gen4.bin" "$DIR/gen5.bin" --epochs 15 --threads 6 --batch 4096 --lr 0.001 --lambda 0.75 \
  --scale 170 --seed 1 --holdout 20
# Round 6: 60,000 games of the search with network 5 (seed 6000000), then a
# network trained from scratch on the six rounds.
build/skarvolin-parties 60000 "$DIR/gen6.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 6000000 --nnue "$DIR/net5.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net6.nnue" "$DIR/gen1.bin" "$DIR/gen2.bin" "$DIR/gen3.bin" \
  "$DIR/gen4.bin" "$DIR/gen5.bin" "$DIR/gen6.bin" --epochs 15 --threads 6 --batch 4096 \
  --lr 0.001 --lambda 0.75 --scale 170 --seed 1 --holdout 20
# Round 7: 11,821 games of the search with network 6 (seed 7500000), then
# network 6 trained on them alone for two epochs from its own weights.
build/skarvolin-parties 11821 "$DIR/gen7n.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 7500000 --nnue "$DIR/net6.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net7.nnue" "$DIR/gen7n.bin" --init "$DIR/net6.nnue" --epochs 2 \
  --threads 3 --batch 4096 --lr 0.0003 --lambda 0.75 --scale 170 --seed 1 --holdout 20

# Round 8: round 7's games played on to 53,500 (network 6 still, the same seed
# and settings), then network 7 trained on all of them for two epochs from its
# own weights, which is the one kept.
build/skarvolin-parties 53500 "$DIR/gen7n.bin" --modern 1 --bin 1 --depth 30 --nodes 5000 \
  --threads 6 --openings $OUV --seed 7500000 --nnue "$DIR/net6.nnue" --resume 1
build/skarvolin-entraineur "$DIR/net8.nnue" "$DIR/gen7n.bin" --init "$DIR/net7.nnue" --epochs 2 \
  --threads 3 --batch 4096 --lr 0.0003 --lambda 0.75 --scale 170 --seed 1 --holdout 20
cp "$DIR/net8.nnue" src/eval/nnue/skarvolin.nnue
