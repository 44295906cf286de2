#!/usr/bin/env python3
"""Plays games between Skarvolin (full mode) and a UCI peer (Debian's Stockfish by
default) and checks what each side's "info" lines say about its scores:

- a mate bound beyond reach: a "lowerbound" or "upperbound" line whose score is a
  mate farther than the engine's deepest line can see (Skarvolin 64 moves, the
  128 plies of its lines; Stockfish 123, its 246 plies): a window's bound taken
  for a mate;
- the last line twice: the line before "bestmove" says what the line before it
  said, word for word but for the time and what follows from it (nps, hashfull,
  cpuload); told apart, a last line that says it again with more nodes (a search
  stopped inside an iteration that found nothing new);
- an exact mate undone: an iteration's line 1 with an exact mate score, and the
  next iteration's line 1 exact with no mate for that side;
- a mate pv short of the mate: an exact "score mate N" line whose pv does not
  end in checkmate after 2N - 1 plies (2|N| when mated), told by the referee;
  counted over every such line, and over the last lines alone (where a mate
  found with "lowerbound" counts too).

Both engines are counted on the same games. Every game is also checked as the
match driver checks one: legal moves, no time loss (a game lost that way is
reported and counted like any other). Python 3 standard library only; the UCI
parts are tools/matches/uci.py.

Usage: scores.py [--engine CMD] [--peer CMD] [--games N] [--tc 10+0.1 | --movetime MS]
                 [-j N] [--openings FILE] [--examples N]
"""

import argparse
import collections
import concurrent.futures
import os
import shlex
import sys
import threading

import match
import uci

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TIMES = ("nps", "hashfull", "time", "cpuload")
# The farthest mate each engine's lines can reach, in moves.
REACH_SKARVOLIN = 64
REACH_STOCKFISH = 123

KINDS = ("mate bound beyond reach", "last line twice", "last line again, more nodes",
         "exact mate undone", "mate pv short", "last line's mate pv short")


def scored(line):
    """The fields of an "info" line with a score, or None: a dict of depth, multipv,
    kind ("cp" or "mate"), value, bound (None, "lowerbound", "upperbound"), pv (a
    list), key (the line without its time and what follows from it) and same (the
    key without the nodes and tbhits either)."""
    words = line.split()
    if not words or words[0] != "info" or "score" not in words or "string" in words:
        return None
    at = words.index("score")
    bound = words[at + 3] if at + 3 < len(words) and words[at + 3] in (
        "lowerbound", "upperbound") else None
    pv = words[words.index("pv") + 1:] if "pv" in words else []
    key, same = [], []
    k = 1
    while k < len(words):
        if words[k] in TIMES + ("nodes", "tbhits"):
            if words[k] not in TIMES:
                key += words[k:k + 2]
            k += 2
            continue
        key.append(words[k])
        same.append(words[k])
        k += 1
    return {"depth": int(words[words.index("depth") + 1]) if "depth" in words else 0,
            "multipv": int(words[words.index("multipv") + 1]) if "multipv" in words else 1,
            "kind": words[at + 1], "value": int(words[at + 2]), "bound": bound, "pv": pv,
            "key": " ".join(key), "same": " ".join(same)}


def mate_plies(value):
    """Plies of a "score mate N" line's mate: 2N - 1 to mate, 2|N| to be mated."""
    return 2 * value - 1 if value > 0 else -2 * value


def check_search(lines, mated_after, reach):
    """The faults of one search's lines (its "bestmove" last), as (kind, line).
    mated_after(moves) says whether the side to move is checkmated after those
    moves from the searched position."""
    faults = []
    infos = [(line, s) for line, s in ((l, scored(l)) for l in lines[:-1]) if s is not None]
    pv_checked = {}

    def reaches(s):
        plies = mate_plies(s["value"])
        if plies == 0 or len(s["pv"]) < plies:
            return plies == 0
        moves = tuple(s["pv"][:plies])
        if moves not in pv_checked:
            pv_checked[moves] = mated_after(list(moves))
        return pv_checked[moves]

    for line, s in infos:
        if s["kind"] == "mate" and s["bound"] is not None and abs(s["value"]) > reach:
            faults.append(("mate bound beyond reach", line))
        if s["kind"] == "mate" and s["bound"] is None and not reaches(s):
            faults.append(("mate pv short", line))
    if len(infos) >= 2 and infos[-1][1]["key"] == infos[-2][1]["key"]:
        faults.append(("last line twice", infos[-1][0]))
    elif len(infos) >= 2 and infos[-1][1]["same"] == infos[-2][1]["same"]:
        faults.append(("last line again, more nodes", infos[-1][0]))
    if infos and lines[-2] == infos[-1][0]:
        last = infos[-1][1]
        if last["kind"] == "mate" and last["bound"] != "upperbound" and not reaches(last):
            faults.append(("last line's mate pv short", infos[-1][0]))
    # Line 1's exact score of each iteration, the last one it gave (a last line
    # that repeats one is of the same depth).
    exact = {}
    for line, s in infos:
        if s["multipv"] == 1 and s["bound"] is None:
            exact[s["depth"]] = (line, s)
    depths = sorted(exact)
    for d, e in zip(depths, depths[1:]):
        (line, s), (_, t) = exact[d], exact[e]
        if s["kind"] == "mate" and not (t["kind"] == "mate" and (t["value"] > 0) == (s["value"] > 0)):
            faults.append(("exact mate undone", f"{line}  →  depth {e} {t['kind']} {t['value']}"))
    return faults, len(infos)


class Tally:
    """Counts per engine: searches, score lines, exact mate lines, and each fault."""

    def __init__(self):
        self.searches = 0
        self.lines = 0
        self.exact_mates = 0
        self.faults = collections.Counter()
        self.examples = collections.defaultdict(list)

    def add(self, lines, faults, count, keep, where):
        self.searches += 1
        self.lines += count
        self.exact_mates += sum(1 for l in lines if (s := scored(l)) and s["kind"] == "mate"
                                and s["bound"] is None)
        for kind, line in faults:
            self.faults[kind] += 1
            if len(self.examples[kind]) < keep:
                self.examples[kind].append(f"{line}\n        after {where}")

    def merge(self, other):
        self.searches += other.searches
        self.lines += other.lines
        self.exact_mates += other.exact_mates
        self.faults.update(other.faults)
        for kind, lines in other.examples.items():
            self.examples[kind].extend(lines)


def play(number, fen, skarvolin_white, args):
    """One game; returns (tallies by engine name, result text)."""
    referee = uci.Referee(args.referee)
    engines = {"skarvolin": (shlex.split(args.engine), args.option_a, REACH_SKARVOLIN),
               "peer": (shlex.split(args.peer), args.option_b, REACH_STOCKFISH)}
    procs = {}
    tallies = {name: Tally() for name in engines}
    moves = []
    result = "unfinished"
    try:
        for name, (argv, options, _) in engines.items():
            procs[name] = uci.UciProcess(argv, name)
            uci.handshake(procs[name], options)
            procs[name].send("ucinewgame")
            uci.sync(procs[name], "answering ucinewgame")
        clocks = [args.control.base or 0, args.control.base or 0]
        seen = collections.Counter()
        while True:
            legal, position, in_check = referee.examine(fen, moves)
            white = position.split()[1] == "w"
            end = uci.adjudicate(legal, position, in_check, seen, len(moves), args.max_plies)
            if end is not None:
                result = f"{end[0]} ({end[1]})"
                break
            name = "skarvolin" if white == skarvolin_white else "peer"
            side = 0 if white else 1
            proc = procs[name]
            proc.send(uci.position_command(fen, moves))
            if args.control.movetime is not None:
                go, allowed = f"go movetime {args.control.movetime}", args.control.movetime
            else:
                go, allowed = uci.go_clock(clocks, args.control.inc), clocks[side]
            lines = []
            best, elapsed = uci.think(proc, go, allowed, lines.append)
            lines.append(best)
            before = list(moves)

            def mated_after(pv):
                after, _, check = referee.examine(fen, before + pv)
                return not after and check

            faults, count = check_search(lines, mated_after, engines[name][2])
            tallies[name].add(lines, faults, count, args.examples,
                              uci.position_command(fen, before))
            found = uci.FULL_BESTMOVE.fullmatch(" ".join(best.split()))
            move = found.group(1) if found else best
            if move not in legal:
                result = f"{name} illegal move {move}"
                break
            if args.control.movetime is None:
                if elapsed > clocks[side]:
                    result = f"{name} lost on time"
                    break
                clocks[side] += args.control.inc - elapsed
            moves.append(move)
    except (uci.Failure, uci.PeerError) as failure:
        result = f"failure: {failure}"
    finally:
        for proc in procs.values():
            proc.quit()
        referee.quit()
    return tallies, f"{result}, {len(moves)} plies"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(REPO, "build", "skarvolin") + " --full-uci")
    parser.add_argument("--peer", default=match.DEFAULT_PEER)
    parser.add_argument("--option-a", action="append", default=[], type=match.parse_option,
                        metavar="NAME=VALUE", help="an option of Skarvolin")
    parser.add_argument("--option-b", action="append", default=[], type=match.parse_option,
                        metavar="NAME=VALUE", help="an option of the peer")
    parser.add_argument("--referee", default=match.DEFAULT_PEER)
    parser.add_argument("--games", type=int, default=30)
    clock = parser.add_mutually_exclusive_group()
    clock.add_argument("--tc", dest="control", type=match.parse_control,
                       default=match.parse_control("10+0.1"), help="BASE+INC in seconds")
    clock.add_argument("--movetime", dest="control", type=match.parse_movetime, help="ms a move")
    parser.add_argument("--concurrency", "-j", type=int, default=4)
    parser.add_argument("--openings", default=os.path.join(REPO, "tools", "matches",
                                                          "ouvertures_sprt.epd"))
    parser.add_argument("--max-plies", type=int, default=300)
    parser.add_argument("--examples", type=int, default=3, help="lines shown of each fault")
    args = parser.parse_args()
    fens = match.read_openings(args.openings)

    totals = {"skarvolin": Tally(), "peer": Tally()}
    lock = threading.Lock()

    def one(k):
        tallies, result = play(k + 1, fens[k // 2 % len(fens)], k % 2 == 0, args)
        with lock:
            for name, tally in tallies.items():
                totals[name].merge(tally)
            print(f"game {k + 1:3d} (Skarvolin {'white' if k % 2 == 0 else 'black'}): {result}; "
                  + "; ".join(f"{name} {t.searches} searches, {sum(t.faults.values())} faults"
                              for name, t in tallies.items()), flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        for f in [pool.submit(one, k) for k in range(args.games)]:
            f.result()

    print(f"\n{args.games} games, {match.format_control(args.control)}")
    for name, label in (("skarvolin", args.engine), ("peer", args.peer)):
        t = totals[name]
        print(f"{label}: {t.searches} searches, {t.lines} score lines, "
              f"{t.exact_mates} exact mate lines")
        for kind in KINDS:
            print(f"  {kind}: {t.faults[kind]}")
            for line in t.examples[kind][:args.examples]:
                print(f"      {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
