#!/usr/bin/env python3
"""Writes tests/perft960/table.txt: perft counts of Chess960 positions, taken from
a Stockfish as the referee (setoption name UCI_Chess960 value true, position fen
..., go perft N), with the legal moves of each position as it lists them.

    python3 tools/counts/table_perft960.py [--stockfish /usr/games/stockfish]

Each line of the table: depth, count, the root moves (comma-separated, king
taking rook for castling), and the FEN, separated by " ; ". Python 3 standard
library only.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chess960  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(REPO, "tests", "perft960", "table.txt")

# Start positions: Shredder-FEN for these numbers, X-FEN for the second list.
STARTS_SHREDDER = [518, 0, 959, 1, 100, 200, 300, 400, 600, 700, 800]
STARTS_XFEN = [518, 959, 100]
STARTS_DEEP = {518, 0, 959}  # counted to depth 5 as well

# Positions some plies in with castling rights left, and the cases castling
# code gets wrong.
POSITIONS = [
    # Games some moves in.
    ("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5),
    ("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 4),
    ("2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4),
    ("b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 4),
    ("qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 4),
    ("1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", 5),
    ("1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w KQkq - 0 9", 4),
    ("nrkbqrbn/pppppppp/8/8/8/8/PPPPPPPP/NRKBQRBN w FBfb - 0 1", 4),
    # The king already on its end square (g1), the other rook's long way.
    ("r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", 4),
    # King and rook side by side (b1, a1), a second rook in the queen side's way.
    ("rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", 4),
    # The rook already on its end square (d1), the king alone moving.
    ("4k3/8/8/8/8/8/8/3RK2R w HD - 0 1", 4),
    # King f1 and rook g1 trading places.
    ("k7/8/8/8/8/8/8/5KR1 w G - 0 1", 5),
    # The king's end square c1 attacked through the rook's old square b1.
    ("4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", 4),
    ("4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", 4),
    # The king's end square attacked on its file.
    ("2r1k3/8/8/8/8/8/8/1R2K3 w B - 0 1", 4),
    # A castling rook that can be taken on its start square.
    ("1r2k3/8/8/8/8/8/8/1R2K2R b BH - 0 1", 4),
    # Two rooks on the queen side: the inner one castles (B), or the outer (Q).
    ("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", 5),
    ("4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", 5),
    ("2kr3r/8/8/8/8/8/8/R3RK2 w E - 0 1", 4),
    # Rights for both sides, a bishop watching the king's path.
    ("1rk2r2/8/8/8/8/8/8/1RK2R2 w FBfb - 0 1", 4),
    ("rk4r1/8/8/8/8/8/8/RK4R1 b GAga - 0 1", 4),
    ("2k5/8/8/8/8/8/5b2/R2K3R w HA - 0 1", 4),
]


def stockfish(path, fen, depth):
    """(count, root moves) of the position to depth."""
    commands = "setoption name UCI_Chess960 value true\nposition fen %s\ngo perft %d\nquit\n"
    out = subprocess.run([path], input=commands % (fen, depth), capture_output=True,
                         text=True, check=True).stdout
    moves, count = [], None
    for line in out.splitlines():
        if line.startswith("Nodes searched:"):
            count = int(line.split(":")[1])
        elif ": " in line and not line.startswith(("info", "Stockfish")):
            moves.append(line.split(":")[0].strip())
    if count is None:
        raise RuntimeError("no count for " + fen)
    return count, sorted(moves)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    args = parser.parse_args()
    cases = []
    for n in STARTS_SHREDDER:
        cases.append((chess960.start_fen(n), 4))
        if n in STARTS_DEEP:
            cases.append((chess960.start_fen(n), 5))
    for n in STARTS_XFEN:
        cases.append((chess960.start_fen(n, xfen=True), 4))
    cases.extend(POSITIONS)
    with open(TABLE, "w") as table:
        table.write("# Written by tools/counts/table_perft960.py from Stockfish 15.1's go perft.\n")
        table.write("# depth ; count ; root moves ; FEN\n")
        for fen, depth in cases:
            count, moves = stockfish(args.stockfish, fen, depth)
            table.write("%d ; %d ; %s ; %s\n" % (depth, count, ",".join(moves), fen))
            print(depth, count, fen)


if __name__ == "__main__":
    main()
