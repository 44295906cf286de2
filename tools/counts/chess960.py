#!/usr/bin/env python3
"""Chess960 start positions by number (0-959), in the usual numbering: the number's
digits in bases 4, 4, 6 and 10 place the light-squared bishop, the dark-squared
bishop, the queen and the two knights; rook, king and rook take the three squares
left, in that order. Number 518 is the standard start.

    python3 tools/counts/chess960.py 518          -> rnbqkbnr
    python3 tools/counts/chess960.py 518 --fen    -> the whole FEN, Shredder rights
    python3 tools/counts/chess960.py 518 --fen --xfen

Python 3 standard library only.
"""

import argparse
import itertools

# The ten ways to place two knights on five free squares, in numbering order.
KNIGHTS = list(itertools.combinations(range(5), 2))


def back_rank(number):
    """The eight white pieces of start number 0-959, from the a-file."""
    if not 0 <= number <= 959:
        raise ValueError("a Chess960 start number is 0 to 959")
    rank = [None] * 8
    n, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    free = [i for i in range(8) if rank[i] is None]
    rank[free[queen]] = "Q"
    free = [i for i in range(8) if rank[i] is None]
    for k in KNIGHTS[n]:
        rank[free[k]] = "N"
    free = [i for i in range(8) if rank[i] is None]
    for square, piece in zip(free, "RKR"):
        rank[square] = piece
    return "".join(rank)


def start_fen(number, xfen=False):
    """The start position's FEN; castling rights as Shredder-FEN (the rooks' files)
    or, with xfen, as KQkq (both rooks are the outermost ones)."""
    rank = back_rank(number)
    if xfen:
        rights = "KQkq"
    else:
        files = [chr(ord("a") + i) for i, p in enumerate(rank) if p == "R"]
        rights = files[1].upper() + files[0].upper() + files[1] + files[0]
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (rank.lower(), rank, rights)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("number", type=int)
    parser.add_argument("--fen", action="store_true", help="the whole FEN")
    parser.add_argument("--xfen", action="store_true", help="rights as KQkq")
    args = parser.parse_args()
    print(start_fen(args.number, args.xfen) if args.fen else back_rank(args.number))


if __name__ == "__main__":
    main()
