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

--blunders keeps the games and, once the match is over, has a Stockfish without
limits look at every move of both sides (--blunder-depth plies each position): a
move after which the mover's score falls by BLUNDER cp or more (a piece) is a
blunder. Scores are clipped at +-CLIP cp (a piece and more), a mate counting as
CLIP, so that the moves of a game already decided count only when they give most
of it back: a lost game's moves that hasten the mate are no blunders. The row's
note says how many each side made. --analyse FILE only looks at the games of a
file that sprt.py --games-file wrote.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

import uci

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LOG = os.path.join(HERE, "niveaux.md")
OPENINGS = [os.path.join(REPO, "tests", "games", "ouvertures.epd"),
            os.path.join(REPO, "tests", "games", "ouvertures_larges.epd")]
STOCKFISH = "/usr/games/stockfish"

FINAL = re.compile(r"games (\d+), W/D/L (\d+)/(\d+)/(\d+), score ([0-9.]+), "
                   r"Elo ([+-][0-9.]+) ± ([0-9.]+)")
FAILURE = re.compile(r"failures: (\S+) (\S+) (\d+)")
SCORE = re.compile(r"\bscore (cp|mate) (-?\d+)")
BLUNDER = 300  # cp: a piece
CLIP = 500  # cp: a piece and more ahead or behind, the game is decided


def position_score(engine, start, moves, depth):
    """Stockfish's score of the position after moves, in cp for the side to move,
    clipped at +-CLIP (a mate is CLIP; mated or stalemated, its depth-0 line)."""
    engine.send(uci.position_command(start, moves))
    engine.send(f"go depth {depth}")
    score = None
    for line in engine.until("bestmove"):
        found = SCORE.search(line)
        if found:
            kind, value = found.group(1), int(found.group(2))
            if kind == "mate":
                score = CLIP if value > 0 else -CLIP
            else:
                score = max(-CLIP, min(CLIP, value))
    if score is None:
        raise RuntimeError(f"no score from Stockfish after {moves}")
    return score


def game_blunders(engine, game, depth):
    """(blunders, moves) of the level (side A) and of its opponent in one game."""
    start, moves = game["start"], game["moves"]
    white_first = start is None or start.split()[1] == "w"
    scores = [position_score(engine, start, moves[:i], depth) for i in range(len(moves))]
    # A drawn game's last position is a draw by the rules (repetition, fifty moves).
    scores.append(0 if game["score"] == 0.5 else position_score(engine, start, moves, depth))
    counts = {True: [0, 0], False: [0, 0]}  # by side: is it A's move
    for i in range(len(moves)):
        white_moves = (i % 2 == 0) == white_first
        mine = white_moves == game["a_white"]
        loss = scores[i] + scores[i + 1]  # the mover's score before, less after
        counts[mine][0] += loss >= BLUNDER
        counts[mine][1] += 1
    return counts[True], counts[False]


def analyse(path, depth, concurrency):
    """Blunders and moves of A and of its opponent over the games of path."""
    with open(path, encoding="utf-8") as f:
        games = [json.loads(line) for line in f if line.strip()]
    totals = [[0, 0], [0, 0]]

    def one(chunk):
        engine = uci.Engine([STOCKFISH], "analyser", [("Threads", "1"), ("Hash", "32")])
        try:
            return [game_blunders(engine, g, depth) for g in chunk]
        finally:
            engine.quit()

    chunks = [games[k::concurrency] for k in range(concurrency)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=concurrency) as pool:
        for results in pool.map(one, chunks):
            for mine, theirs in results:
                for total, part in zip(totals, (mine, theirs)):
                    total[0] += part[0]
                    total[1] += part[1]
    return len(games), totals


def blunder_text(mine, theirs, depth):
    return (f"(-{BLUNDER} cp, Stockfish depth {depth}): Skarvolin {mine[0]} in {mine[1]} "
            f"moves, Stockfish {theirs[0]} in {theirs[1]}")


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
    parser.add_argument("--blunders", action="store_true",
                        help="count each side's blunders once the match is over")
    parser.add_argument("--blunder-depth", type=int, default=13)
    parser.add_argument("--games-file", help="where the games are kept (with --blunders: a "
                        "file of its own in the temporary folder unless given)")
    parser.add_argument("--analyse", metavar="FILE",
                        help="only count the blunders of the games in FILE")
    args = parser.parse_args()
    if args.analyse:
        n, (mine, theirs) = analyse(args.analyse, args.blunder_depth, args.concurrency)
        print(f"{n} games: blunders {blunder_text(mine, theirs, args.blunder_depth)}")
        return 0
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
    games_file = args.games_file
    if args.blunders and not games_file:
        handle, games_file = tempfile.mkstemp(prefix=f"niveau-{elo or 'full'}-", suffix=".jsonl")
        os.close(handle)
    if games_file:
        command += ["--games-file", games_file]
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
    note = args.note
    if args.blunders:
        print(f"games kept in {games_file}; counting blunders", flush=True)
        _, (mine, theirs) = analyse(games_file, args.blunder_depth, args.concurrency)
        found = "blunders " + blunder_text(mine, theirs, args.blunder_depth)
        print(found)
        note = f"{note}; {found}" if note else found
    row = (f"| {elo or 'full'} | {peer} | {args.tc} | {games} | {w}/{d}/{l} | "
           f"{float(score) * 100:.1f}% | {elo_diff} ± {float(margin):.0f} | "
           f"{time_losses}{'; ' + others if others else ''} | {note} |")
    print(row)
    if not args.no_log:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(row + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
