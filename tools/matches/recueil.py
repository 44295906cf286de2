#!/usr/bin/env python3
"""Test positions from games played here: short mates and one-move tactics, keyed
by Stockfish, and how many of them each search finds.

  recueil.py play --out FILE [--peer CMD | --self] [--games N] [--tc 2+0.02] [-j 5]
      Games of the engine (full mode, one thread) against a peer, or against
      itself, from the openings of tools/matches/ouvertures_sprt.epd (each
      twice, colours swapped, from the seed's place on). A Stockfish referee
      gives each position's FEN and the legal moves; games end by the rules
      (tools/matches/uci.py). Every position after the opening is written,
      one FEN a line.

  recueil.py scan --positions FILE [FILE ...] --out FILE [--depth 12] [-j 5]
      The cheap look: Stockfish at depth 12 with MultiPV 2 on each distinct
      position (by its first four fields). Writes "FEN;best;move;second", the
      scores as "cp N" or "mate N" for the side to move ("none" when there is
      no second move).

      With --sift, the positions are the lines of a shallower scan (depth 8,
      say), and only those it found promising are looked at again: a mate for
      the side to move, a lead of 300 cp, or the best move 100 cp ahead of the
      second.

  recueil.py mates --scan FILE --out FILE [--depth 24] [-j 5]
      The positions the look scores as a mate in at most 8, searched again by
      Stockfish at depth 24; those it scores as a mate in 2 to 4 at that depth
      are written as "FEN;mate N;depth 24;first D;bm MOVE", D the first depth
      at which it said that mate.

  recueil.py tactics --scan FILE --out FILE [--depth 22] [-j 5]
      The positions where the look sees one move clearly best (by 150 cp, the
      second at most +150, the best at least +100, no mate), searched again by
      Stockfish at depth 22 with MultiPV 2; kept when the best move is at least
      200 cp better than the second, the second at most +100 (the position is
      not won already) and neither is a mate in 4 or less. Written as
      "FEN;bm MOVE;best S;second S;depth 22". With --limit N, N candidates
      drawn at random (--seed) are searched.

  recueil.py count-mates --positions FILE [--depth 10] [-j 5] [--misses FILE]
      Each mate searched with "go depth 10" after "ucinewgame" by the full
      mode's modern search, its classic search and Stockfish (one thread
      each): how many each scores as a mate for the side to move, how many at
      the keyed distance, and the positions each one misses.

  recueil.py count-tactics --positions FILE [--movetime 1000] [-j 5] [--misses FILE]
      Each tactic searched with "go movetime 1000" after "ucinewgame" by the
      full mode, Stockfish and Toga II (one thread, Hash 64, no book): how many
      play the keyed move.

The engine is build/skarvolin --full-uci unless --engine says otherwise.
Python 3 standard library only.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import shlex
import sys
import threading

import match
import uci

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENGINE = os.path.join(REPO, "build", "skarvolin") + " --full-uci"
STOCKFISH = "/usr/games/stockfish"
TOGA = "/usr/games/toga2"
OPENINGS = os.path.join(REPO, "tools", "matches", "ouvertures_sprt.epd")
LONG = 3600.0  # seconds allowed for one fixed-depth search


def start(command, name, options=()):
    return uci.Engine(shlex.split(command), name, options)


def search(process, position, go, multipv=1):
    """The last score of each pv of a search as {k: (kind, value, move)}, the first
    depth at which each mate value of the first pv was said, and the bestmove."""
    process.send("ucinewgame")
    uci.sync(process, "after ucinewgame")
    process.send(position)
    lines = []
    bestmove, _ = uci.think(process, go, LONG * 1000, lines.append)
    scores, firsts = {}, {}
    for line in lines:
        words = line.split()
        if words[:1] != ["info"] or "score" not in words or "pv" not in words:
            continue
        if "lowerbound" in words or "upperbound" in words:
            continue
        k = int(words[words.index("multipv") + 1]) if "multipv" in words else 1
        if k > multipv:
            continue
        i = words.index("score")
        score = (words[i + 1], int(words[i + 2]), words[words.index("pv") + 1])
        scores[k] = score
        if k == 1 and score[0] == "mate":
            firsts.setdefault(score[1], int(words[words.index("depth") + 1]))
    return scores, firsts, bestmove.split()[1]


def in_parallel(jobs, items, work, make, done=None):
    """work(process, item) for every item, on jobs processes made by make(); the
    results in the items' order."""
    results = [None] * len(items)
    queue = collections.deque(enumerate(items))
    lock = threading.Lock()
    counter = [0]

    def worker():
        process = make()
        try:
            while True:
                with lock:
                    if not queue:
                        return
                    n, item = queue.popleft()
                results[n] = work(process, item)
                with lock:
                    counter[0] += 1
                    if done and counter[0] % 50 == 0:
                        print(f"  {counter[0]} of {len(items)}", file=sys.stderr, flush=True)
        finally:
            process.quit()

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for future in [pool.submit(worker) for _ in range(jobs)]:
            future.result()
    return results


# --- play -------------------------------------------------------------------

def play_game(args, number, opening):
    white_engine = number % 2 == 0
    names = ("engine", "peer")
    commands = (args.engine, args.engine if args.self_play else args.peer)
    options = ([("Threads", 1), ("Hash", 16)],
               [("Threads", 1), ("Hash", 16)] + ([("OwnBook", "false")]
                                                 if "toga" in commands[1] else []))
    players = [start(commands[0], names[0], options[0]), start(commands[1], names[1], options[1])]
    referee = uci.Referee(STOCKFISH)
    base, increment = args.tc
    clocks = [base, base]
    moves, fens, seen = [], [], collections.Counter()
    try:
        for p in players:
            p.send("ucinewgame")
        while True:
            legal, fen, in_check = referee.examine(opening, moves)
            if len(moves) >= args.skip:
                fens.append(fen)
            if uci.adjudicate(legal, fen, in_check, seen, len(moves), args.max_plies):
                break
            side = len(moves) % 2
            player = players[0] if (side == 0) == white_engine else players[1]
            player.send(uci.position_command(opening, moves))
            line, spent = uci.think(player, uci.go_clock(clocks, increment), clocks[side])
            move = line.split()[1]
            if move not in legal:
                raise RuntimeError(f"{player.name} played {move}, illegal in {fen}")
            clocks[side] += increment - spent
            if clocks[side] <= 0:
                clocks[side] = increment  # a time loss: play on; positions, not results
            moves.append(move)
    finally:
        for p in players:
            p.quit()
        referee.quit()
    return fens


def play(args):
    base, increment = (int(float(x) * 1000) for x in args.tc_text.split("+"))
    args.tc = (base, increment)
    openings = match.read_openings(args.openings)
    first = (args.seed * 50) % len(openings)
    games = [(g, openings[(first + g // 2) % len(openings)]) for g in range(args.games)]
    results = [None] * len(games)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(play_game, args, g, o): g for g, o in games}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
            print(f"game {futures[future] + 1}: {len(results[futures[future]])} positions",
                  file=sys.stderr, flush=True)
    with open(args.out, "w", encoding="utf-8") as f:
        for fens in results:
            f.write("".join(fen + "\n" for fen in fens))
    print(f"{len(games)} games, {sum(map(len, results))} positions written to {args.out}")


# --- scan, mates, tactics -----------------------------------------------------

def text(score):
    return f"{score[0]} {score[1]}" if score else "none"


def parse(field):
    if field == "none":
        return None
    kind, value = field.split()
    return kind, int(value)


def promising(line):
    """Of a shallower scan's line: a mate for the side to move, a large lead, or
    one move well ahead of the others."""
    _, best, _, second = line.rstrip("\n").split(";")
    best, second = parse(best), parse(second)
    if best[0] == "mate":
        return best[1] > 0
    return best[1] >= 300 or (best[1] >= 50 and second is not None and
                              (second[0] == "mate" or best[1] - second[1] >= 100))


def search_and_write(args, positions, work, options):
    """work(stockfish, fen) for every position, on --jobs Stockfish processes
    with those options; the lines it returns (None for a position it drops)
    written to --out in the positions' order, and returned."""
    lines = in_parallel(args.jobs, positions, work,
                        lambda: start(STOCKFISH, "stockfish", options), done=True)
    lines = [l for l in lines if l]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("".join(l + "\n" for l in lines))
    return lines


def scan(args):
    fens, seen = [], set()
    for path in args.positions:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if args.sift and not promising(line):
                    continue
                fen = line.split(";")[0].strip()
                key = " ".join(fen.split()[:4])
                if fen and key not in seen:
                    seen.add(key)
                    fens.append(fen)

    def work(sf, fen):
        scores, _, best = search(sf, "position fen " + fen, f"go depth {args.depth}", 2)
        if 1 not in scores:
            return None  # mate or stalemate on the board
        return f"{fen};{text(scores[1])};{scores[1][2]};{text(scores.get(2))}"

    lines = search_and_write(args, fens, work, [("MultiPV", 2), ("Hash", 16)])
    print(f"{len(fens)} distinct positions, {len(lines)} scanned, written to {args.out}")


def read_scan(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            fen, best, move, second = line.rstrip("\n").split(";")
            yield fen, parse(best), move, parse(second)


def mates(args):
    candidates = [fen for fen, best, _, _ in read_scan(args.scan)
                  if best[0] == "mate" and 0 < best[1] <= 8]

    def work(sf, fen):
        scores, firsts, best = search(sf, "position fen " + fen, f"go depth {args.depth}")
        s = scores[1]
        if s[0] == "mate" and 2 <= s[1] <= 4:
            return f"{fen};mate {s[1]};depth {args.depth};first {firsts[s[1]]};bm {best}"
        return None

    lines = search_and_write(args, candidates, work, [("Hash", 64)])
    print(f"{len(candidates)} candidates, {len(lines)} mates in 2 to 4 written to {args.out}")


def tactics(args):
    candidates = []
    for fen, best, _, second in read_scan(args.scan):
        if best[0] == "cp" and second and second[0] == "cp" and best[1] >= 100 \
                and second[1] <= 150 and best[1] - second[1] >= 150:
            candidates.append(fen)
    if args.limit and len(candidates) > args.limit:
        candidates = random.Random(args.seed).sample(candidates, args.limit)

    def cp(score):
        """Mates as very large scores, for the margin only."""
        if score[0] == "cp":
            return score[1]
        return 100000 - score[1] if score[1] > 0 else -100000 - score[1]

    def work(sf, fen):
        scores, _, best = search(sf, "position fen " + fen, f"go depth {args.depth}", 2)
        if 2 not in scores:
            return None
        first, second = scores[1], scores[2]
        short_mate = any(s[0] == "mate" and abs(s[1]) <= 4 for s in (first, second))
        if short_mate or cp(first) - cp(second) < 200 or cp(second) > 100:
            return None
        return (f"{fen};bm {first[2]};best {text(first)};second {text(second)};"
                f"depth {args.depth}")

    lines = search_and_write(args, candidates, work, [("MultiPV", 2), ("Hash", 64)])
    print(f"{len(candidates)} candidates, {len(lines)} tactics written to {args.out}")


# --- counts -------------------------------------------------------------------

def read_set(path):
    """(FEN, {field: value}) of each line of a set."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                fen, *fields = line.split(";")
                entries.append((fen, dict(x.split(" ", 1) for x in fields)))
    return entries


def counted(args, searchers, entries, go, judge):
    """Each searcher's verdicts on the entries; prints the counts, writes the misses."""
    misses = []
    for name, command, options in searchers:
        verdicts = in_parallel(args.jobs, entries,
                               lambda p, e: judge(e, search(p, "position fen " + e[0], go)),
                               lambda: start(command, name, options))
        found = [v for v in verdicts if v[0]]
        exact = sum(1 for v in found if v[1])
        print(f"{name}: {len(found)} of {len(entries)} ({exact} exact)", flush=True)
        misses += [f"{name};{e[0]};{v[2]}" for e, v in zip(entries, verdicts) if not v[0]]
    if args.misses:
        with open(args.misses, "w", encoding="utf-8") as f:
            f.write("".join(m + "\n" for m in misses))


def count_mates(args):
    entries = read_set(args.positions)

    def judge(entry, result):
        scores, _, best = result
        s = scores.get(1)
        distance = int(entry[1]["mate"])
        found = s is not None and s[0] == "mate" and s[1] > 0
        return found, found and s[1] == distance, f"{text(s)} {best}"

    extra = [tuple(o.split("=", 1)) for o in args.option]
    searchers = [("modern", args.engine, [("Threads", 1), ("Hash", 16)] + extra),
                 ("classic", args.engine, [("Threads", 1), ("Hash", 16), ("Search", "Classic")]),
                 ("stockfish", STOCKFISH, [("Threads", 1), ("Hash", 16)])]
    counted(args, [s for s in searchers if s[0] in args.only], entries,
            f"go depth {args.depth}", judge)


def count_tactics(args):
    entries = read_set(args.positions)

    def judge(entry, result):
        scores, _, best = result
        found = best == entry[1]["bm"]
        return found, found, f"{text(scores.get(1))} {best}"

    options = [("Threads", 1), ("Hash", 64)]
    extra = [tuple(o.split("=", 1)) for o in args.option]
    searchers = [("full", args.engine, options + extra),
                 ("stockfish", STOCKFISH, options),
                 ("toga", TOGA, [("Number of Threads", 1), ("Hash", 64), ("OwnBook", "false")])]
    counted(args, [s for s in searchers if s[0] in args.only], entries,
            f"go movetime {args.movetime}", judge)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="step", required=True)
    p = sub.add_parser("play")
    p.add_argument("--out", required=True)
    p.add_argument("--engine", default=ENGINE)
    p.add_argument("--peer", default=STOCKFISH)
    p.add_argument("--self", dest="self_play", action="store_true")
    p.add_argument("--games", type=int, default=100)
    p.add_argument("--tc", dest="tc_text", default="2+0.02")
    p.add_argument("--openings", default=OPENINGS)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--skip", type=int, default=0, help="plies not written at a game's start")
    p.add_argument("--max-plies", type=int, default=300)
    s = sub.add_parser("scan")
    s.add_argument("--positions", nargs="+", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("--depth", type=int, default=12)
    s.add_argument("--sift", action="store_true",
                   help="the positions are a shallower scan's: only its promising ones")
    m = sub.add_parser("mates")
    m.add_argument("--scan", required=True)
    m.add_argument("--out", required=True)
    m.add_argument("--depth", type=int, default=24)
    t = sub.add_parser("tactics")
    t.add_argument("--scan", required=True)
    t.add_argument("--out", required=True)
    t.add_argument("--depth", type=int, default=22)
    t.add_argument("--limit", type=int, default=0, help="at most this many candidates, drawn at random")
    t.add_argument("--seed", type=int, default=1)
    cm = sub.add_parser("count-mates")
    cm.add_argument("--positions", required=True)
    cm.add_argument("--engine", default=ENGINE)
    cm.add_argument("--depth", type=int, default=10)
    cm.add_argument("--only", default="modern,classic,stockfish")
    cm.add_argument("--misses")
    ct = sub.add_parser("count-tactics")
    ct.add_argument("--positions", required=True)
    ct.add_argument("--engine", default=ENGINE)
    ct.add_argument("--movetime", type=int, default=1000)
    ct.add_argument("--only", default="full,stockfish,toga")
    ct.add_argument("--misses")
    for q in (cm, ct):
        q.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                       help="an option of the engine's full mode (not of the classic search)")
    for q in (p, s, m, t, cm, ct):
        q.add_argument("--jobs", "-j", type=int, default=5)
    args = parser.parse_args()
    steps = {"play": play, "scan": scan, "mates": mates, "tactics": tactics,
             "count-mates": count_mates, "count-tactics": count_tactics}
    return steps[args.step](args)


if __name__ == "__main__":
    sys.exit(main())
