#!/usr/bin/env python3
"""Counts every position of the Chess960 perft table with skarvolin-perft and
compares the count and the root moves with the table's (Stockfish's).

    python3 tests/perft960/verifier.py build/skarvolin-perft [tests/perft960/table.txt]

The tool writes castling as the king taking its rook for a Chess960 position or
a Shredder-FEN, and as e1g1 for a standard position in X-FEN (KQkq): the table's
root moves, Stockfish's in the first form, are turned into the second there.
Python 3 standard library only.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def board(placement):
    squares = {}
    for r, row in enumerate(placement.split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                squares["abcdefgh"[f] + str(8 - r)] = c
                f += 1
    return squares


def standard_xfen(fen):
    """Whether the rights are KQkq letters each naming the e-file king and a corner rook."""
    fields = fen.split()
    rights = fields[2]
    if rights == "-" or any(c.lower() in "abcdefgh" for c in rights):
        return False
    squares = board(fields[0])
    for letter in rights:
        rank = "1" if letter.isupper() else "8"
        king, rook = ("K", "R") if letter.isupper() else ("k", "r")
        corner = "h" if letter.lower() == "k" else "a"
        if squares.get("e" + rank) != king or squares.get(corner + rank) != rook:
            return False
    return True


def as_written(moves, fen):
    if not standard_xfen(fen):
        return sorted(moves)
    squares = board(fen.split()[0])
    written = []
    for m in moves:
        piece, target = squares.get(m[:2]), squares.get(m[2:4])
        if piece in ("K", "k") and target == ("R" if piece == "K" else "r"):
            m = m[:2] + ("g" if m[2] == "h" else "c") + m[3]
        written.append(m)
    return sorted(written)


def main():
    if len(sys.argv) < 2:
        print("usage: verifier.py SKARVOLIN-PERFT [TABLE]", file=sys.stderr)
        return 2
    tool = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "table.txt")
    passed = failed = 0
    for line in open(table):
        if line.startswith("#") or not line.strip():
            continue
        depth, count, moves, fen = [x.strip() for x in line.split(" ; ")]
        out = subprocess.run([tool, depth] + fen.split(), capture_output=True, text=True)
        got_moves, total = [], None
        for row in out.stdout.splitlines():
            word, number = row.split()[:2]
            if word == "nodes":
                total = int(number)
            else:
                got_moves.append(word)
        expected = as_written(moves.split(","), fen)
        problems = []
        if out.returncode != 0:
            problems.append("exit %d: %s" % (out.returncode, out.stderr.strip()))
        if total != int(count):
            problems.append("count %s, expected %s" % (total, count))
        if sorted(got_moves) != expected:
            problems.append("root moves %s, expected %s" % (sorted(got_moves), expected))
        if problems:
            failed += 1
            print("FAIL depth %s %s: %s" % (depth, fen, "; ".join(problems)))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
