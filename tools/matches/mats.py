#!/usr/bin/env python3
"""Short mates from self-play, and how many of them a search finds by a depth.

Three steps:

  mats.py collect --games N --out FILE [--engine CMD] [--nodes A,B] [--seed S]
      Plays N games of the engine against itself (one side at A nodes a move,
      the other at B, so that games are decided), from the openings of
      tests/games/ouvertures*.epd (each twice, from the seed's place in the
      list on), to mate, stalemate, the fifty-move rule or 300 plies. Debian's Stockfish is the referee: its
      "d" gives each position's FEN, its "go perft 1" the legal moves. Every
      position of every game is then searched by Stockfish at depth 10, and
      those it scores 400 or more for the side to move again at depth 26 (a
      shallower search may say a longer mate than the shortest); each one where
      the side to move mates in at most 4 moves is written as
      "FEN;mate N;depth D", D the first depth at which Stockfish said that mate.

  mats.py referee --positions FILE [FILE ...] --out FILE
      The referee's step alone, on the FENs of files of positions (the first
      field of each line): files of several collections are merged this way.

  mats.py count --positions FILE [--engine CMD] [--depth 10]
      Searches each position with "go depth 10" (a fresh "ucinewgame" each
      time) with the engine, then with Stockfish, and prints how many of them
      each one scored as a mate for the side to move by that depth, and how
      many at the shortest distance.

The engine's command is run with --full-uci added (default build/skarvolin).
Python 3 standard library only.
"""

import argparse
import os
import random
import shlex
import sys

import uci

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STOCKFISH = "/usr/games/stockfish"


def engine_argv(command):
    return shlex.split(command) + ["--full-uci"]


def read_openings():
    fens = []
    for name in ("ouvertures.epd", "ouvertures_larges.epd"):
        with open(os.path.join(REPO, "tests", "games", name), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                fields = line.split()
                fen = " ".join(fields[:6]) if len(fields) >= 6 and fields[4].isdigit() \
                    else " ".join(fields[:4]) + " 0 1"
                fens.append(fen)
    return fens


def referee_state(sf, position):
    """The FEN and the legal moves of a position ("fen ... moves ...")."""
    sf.send("position " + position)
    sf.send("d")
    fen = next(l for l in sf.until("Checkers") if l.startswith("Fen: "))[5:]
    sf.send("go perft 1")
    legal = [l.split(":")[0] for l in sf.until("Nodes searched") if ": " in l and
             len(l.split(":")[0]) in (4, 5)]
    return fen, legal


def last_score(lines):
    """The last score of a search's info lines: ("mate"|"cp", value), and the
    first depth at which each mate value was said."""
    score, firsts = None, {}
    for line in lines:
        words = line.split()
        if words[:1] != ["info"] or "score" not in words or "depth" not in words:
            continue
        if "lowerbound" in words or "upperbound" in words:
            continue
        i = words.index("score")
        score = (words[i + 1], int(words[i + 2]))
        if score[0] == "mate":
            firsts.setdefault(score[1], int(words[words.index("depth") + 1]))
    return score, firsts


def collect(args):
    openings = read_openings()
    rng = random.Random(args.seed)
    nodes = [int(n) for n in args.nodes.split(",")]
    sf = uci.Engine([STOCKFISH])
    players = [uci.Engine(engine_argv(args.engine)), uci.Engine(engine_argv(args.engine))]
    positions = []
    for g in range(args.games):
        start = openings[(args.seed * 7 + g // 2) % len(openings)]
        strong = (g + rng.randrange(2)) % 2  # which side has the larger budget
        for p in players:
            p.send("ucinewgame")
        moves = []
        while len(moves) < 300:
            position = f"fen {start}" + (" moves " + " ".join(moves) if moves else "")
            fen, legal = referee_state(sf, position)
            positions.append(fen)
            if not legal or int(fen.split()[4]) >= 100:
                break
            side = len(moves) % 2
            player = players[side]
            player.send("position " + position)
            player.send(f"go nodes {nodes[0] if side == strong else nodes[1]}")
            move = player.until("bestmove").pop().split()[1]
            if move not in legal:
                raise RuntimeError(f"illegal {move} in {fen}")
            moves.append(move)
        print(f"game {g + 1}: {len(moves)} plies", file=sys.stderr)
    for p in players:
        p.quit()
    found, distinct = referee_mates(sf, positions, args)
    sf.quit()
    write_mates(args.out, found)
    print(f"{len(positions)} positions, {distinct} distinct, {len(found)} mates in at most "
          f"{args.max_mate} written to {args.out}")


def referee_mates(sf, positions, args):
    """The lines "FEN;mate N;depth D" of the positions (distinct by their first
    four fields) that Stockfish mates in at most max_mate moves, and how many
    distinct positions were looked at."""
    seen, found = set(), []
    for fen in positions:
        key = " ".join(fen.split()[:4])
        if key in seen:
            continue
        seen.add(key)
        sf.send("ucinewgame")
        sf.send("position fen " + fen)
        sf.send("go depth 10")  # a first look: positions far from a win go no further
        score, _ = last_score(sf.until("bestmove"))
        if not score or score[1] <= 0 or (score[0] == "cp" and score[1] < 400):
            continue
        sf.send("ucinewgame")
        sf.send("position fen " + fen)
        sf.send(f"go depth {args.referee_depth}")
        score, firsts = last_score(sf.until("bestmove"))
        if score and score[0] == "mate" and 0 < score[1] <= args.max_mate:
            found.append(f"{fen};mate {score[1]};depth {firsts[score[1]]}")
    return found, len(seen)


def write_mates(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in lines))


def referee(args):
    fens = []
    for path in args.positions:
        with open(path, encoding="utf-8") as f:
            fens += [line.split(";")[0].strip() for line in f if line.strip()]
    sf = uci.Engine([STOCKFISH])
    found, distinct = referee_mates(sf, fens, args)
    sf.quit()
    write_mates(args.out, found)
    print(f"{distinct} distinct positions, {len(found)} mates in at most {args.max_mate} "
          f"written to {args.out}")


def count_found(argv, entries, depth):
    engine = uci.Engine(argv)
    mates = shortest = 0
    for fen, distance in entries:
        engine.send("ucinewgame")
        engine.ready()
        engine.send("position fen " + fen)
        engine.send(f"go depth {depth}")
        score, _ = last_score(engine.until("bestmove"))
        if score and score[0] == "mate" and score[1] > 0:
            mates += 1
            shortest += score[1] == distance
    engine.quit()
    return mates, shortest


def count(args):
    entries = []
    with open(args.positions, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                fen, mate = line.strip().split(";")[:2]
                entries.append((fen, int(mate.split()[1])))
    for name, argv in (("engine", engine_argv(args.engine)), ("stockfish", [STOCKFISH])):
        mates, shortest = count_found(argv, entries, args.depth)
        print(f"{name}: {mates} of {len(entries)} mates found by depth {args.depth} "
              f"({shortest} at the shortest distance)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="step", required=True)
    c = sub.add_parser("collect")
    c.add_argument("--games", type=int, default=40)
    c.add_argument("--out", required=True)
    c.add_argument("--engine", default=os.path.join(REPO, "build", "skarvolin"))
    c.add_argument("--nodes", default="40000,4000")
    c.add_argument("--seed", type=int, default=1)
    c.add_argument("--referee-depth", type=int, default=26)
    c.add_argument("--max-mate", type=int, default=4)
    r = sub.add_parser("referee")
    r.add_argument("--positions", nargs="+", required=True)
    r.add_argument("--out", required=True)
    r.add_argument("--referee-depth", type=int, default=26)
    r.add_argument("--max-mate", type=int, default=4)
    n = sub.add_parser("count")
    n.add_argument("--positions", required=True)
    n.add_argument("--engine", default=os.path.join(REPO, "build", "skarvolin"))
    n.add_argument("--depth", type=int, default=10)
    args = parser.parse_args()
    return {"collect": collect, "referee": referee, "count": count}[args.step](args)


if __name__ == "__main__":
    sys.exit(main())
