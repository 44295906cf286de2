#!/usr/bin/env python3
"""Makes a file of balanced openings no game of the project started from.

Each opening is a few random plies from the initial position (PLIES, by default
8), kept when Stockfish at a fixed depth scores it within a margin of equality
(MARGIN centipawns, by default 50) and it is not one already kept; the file has
one EPD line (four fields) a position. The positions depend only on --seed, so
the same command writes the same file.

    python3 tools/matches/ouvertures.py OUT.epd --count 150 --seed 1
    python3 tools/matches/ouvertures.py OUT.epd --count 150 --plies 8 --margin 50 --depth 12

Python 3 standard library only; tools/matches/uci.py speaks to Stockfish.
"""

import argparse
import random
import sys
import time

import uci


def score_of(process, fen, depth):
    """Stockfish's score in centipawns for the side to move, None for a mate."""
    process.send("position fen " + fen)
    process.send(f"go depth {depth}")
    deadline = time.monotonic() + 60
    score = None
    while True:
        line = process.read(deadline, "searching an opening")[1]
        if line.startswith("info ") and " score " in line:
            words = line.split()
            kind = words[words.index("score") + 1]
            value = int(words[words.index("score") + 2])
            score = value if kind == "cp" else None
        elif line.startswith("bestmove"):
            return score


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--count", type=int, default=150)
    parser.add_argument("--plies", type=int, default=8)
    parser.add_argument("--margin", type=int, default=50)
    parser.add_argument("--depth", type=int, default=12)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    args = parser.parse_args()
    if min(args.count, args.plies, args.depth) < 1 or args.margin < 0:
        parser.error("--count, --plies and --depth must be positive, --margin not negative")

    rng = random.Random(args.seed)
    referee = uci.Referee(args.stockfish)
    judge = uci.UciProcess([args.stockfish], "judge")
    uci.handshake(judge, [("Threads", 1), ("Hash", 16)])
    kept, seen, tried = [], set(), 0
    try:
        while len(kept) < args.count:
            tried += 1
            moves = []
            for _ in range(args.plies):
                legal, _, _ = referee.examine(None, moves)
                if not legal:
                    break
                moves.append(rng.choice(sorted(legal)))
            legal, fen, _ = referee.examine(None, moves)
            epd = " ".join(fen.split()[:4])
            if len(moves) < args.plies or not legal or epd in seen:
                continue
            score = score_of(judge, fen, args.depth)
            if score is None or abs(score) > args.margin:
                continue
            seen.add(epd)
            kept.append(epd)
            print(f"{len(kept)}/{args.count} ({tried} tried): {epd} ({score:+d})",
                  file=sys.stderr, flush=True)
    finally:
        referee.quit()
        judge.quit()
    with open(args.output, "w") as out:
        out.write(f"# {args.count} openings: {args.plies} random plies, Stockfish depth "
                  f"{args.depth} within {args.margin} cp, seed {args.seed}\n")
        out.writelines(line + "\n" for line in kept)


if __name__ == "__main__":
    main()
