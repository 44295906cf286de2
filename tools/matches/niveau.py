#!/usr/bin/env python3
"""Measures one strength level: a match of the full mode at a UCI_Elo (or at full
strength) against Debian's Stockfish 15.1 with UCI_LimitStrength at a UCI_Elo,
played by tools/matches/sprt.py from the two opening files, then one row
appended to the log of levels, tools/matches/niveaux.md (its last table).

    python3 tools/matches/niveau.py --elo 1800 --games 60 -j5
    python3 tools/matches/niveau.py --full --peer-elo 2700 --games 60 -j5

--elo 0 or --full plays at full strength (UCI_LimitStrength false); the
opponent's UCI_Elo is the level's unless --peer-elo says otherwise. --note adds
words to the row (the table tried, the build); --no-log only plays.
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LOG = os.path.join(HERE, "niveaux.md")
OPENINGS = [os.path.join(REPO, "tests", "games", "ouvertures.epd"),
            os.path.join(REPO, "tests", "games", "ouvertures_larges.epd")]
STOCKFISH = "/usr/games/stockfish"

FINAL = re.compile(r"games (\d+), W/D/L (\d+)/(\d+)/(\d+), score ([0-9.]+), "
                   r"Elo ([+-][0-9.]+) ± ([0-9.]+)")
FAILURE = re.compile(r"failures: (\S+) (\S+) (\d+)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--elo", type=int, default=0, help="the level's UCI_Elo (0: full strength)")
    parser.add_argument("--full", action="store_true", help="full strength (as --elo 0)")
    parser.add_argument("--peer-elo", type=int, default=0,
                        help="Stockfish's UCI_Elo (default: the level's; Stockfish takes 1350..2850)")
    parser.add_argument("--games", type=int, default=60)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("-j", "--concurrency", type=int, default=5)
    parser.add_argument("--engine", default=os.path.join(REPO, "build", "skarvolin"))
    parser.add_argument("--note", default="")
    parser.add_argument("--no-log", action="store_true")
    args = parser.parse_args()
    elo = 0 if args.full else args.elo
    peer = args.peer_elo or elo
    if peer == 0:
        parser.error("full strength needs --peer-elo")
    name = f"Skarvolin{elo or 'Full'}"
    command = [sys.executable, os.path.join(HERE, "sprt.py"),
               "--a", f"{args.engine} --full-uci", "--name-a", name,
               "--b", STOCKFISH, "--name-b", f"Stockfish{peer}",
               "--option-b", "UCI_LimitStrength=true", "--option-b", f"UCI_Elo={peer}",
               "--tc", args.tc, "--games", str(args.games), "-j", str(args.concurrency)]
    if elo:
        command += ["--option-a", "UCI_LimitStrength=true", "--option-a", f"UCI_Elo={elo}"]
    for path in OPENINGS:
        command += ["--openings", path]
    final, failures = None, []
    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True, cwd=REPO) as p:
        for line in p.stdout:
            print(line, end="", flush=True)
            final = FINAL.search(line) or final
            failure = FAILURE.search(line)
            if failure:
                failures.append(failure.groups())
    if p.returncode != 0 or final is None:
        print("the match did not end: nothing logged", file=sys.stderr)
        return 1
    games, w, d, l, score, elo_diff, margin = final.groups()
    time_losses = sum(int(n) for who, kind, n in failures if kind == "time")
    others = ", ".join(f"{who} {kind} {n}" for who, kind, n in failures if kind != "time")
    row = (f"| {elo or 'full'} | {peer} | {args.tc} | {games} | {w}/{d}/{l} | "
           f"{float(score) * 100:.1f}% | {elo_diff} ± {float(margin):.0f} | "
           f"{time_losses}{'; ' + others if others else ''} | {args.note} |")
    print(row)
    if not args.no_log:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(row + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
