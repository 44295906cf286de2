#!/usr/bin/env python3
"""Tunes the modern search's numbers by SPSA, on games of the tuning build against itself.

The numbers, their bounds and steps come from the tuning build itself (cmake
-DSKARVOLIN_REGLAGE=ON): its "spsa" command lists them, one line each, as
"name, int, value, min, max, c_end, r_end". Each iteration k draws a sign
delta_i = +-1 for every number tuned, sets one engine to theta + c_k delta and
the other to theta - c_k delta (rounded, within the bounds), plays game pairs
from the same opening with colours swapped, and moves theta by the result.

The schedule is OpenBench's form of standard SPSA, from each number's c_end
and r_end and the planned number of iterations N:
    c = c_end * N^0.101        A = 0.1 * N        a = r_end * c_end^2 * (A + N)^0.602
    c_k = c / k^0.101          a_k = a / (A + k)^0.602          R_k = a_k / c_k^2
    theta_i += R_k * c_k * (W - L) * delta_i     (W, L: the wins and losses of theta + c_k delta)
so that at k = N the perturbation is c_end and the learning rate r_end.

A state file, written after every iteration (iteration, theta, games and W/D/L,
and the plan: the numbers tuned, the clock, the pairs, r_end), lets a run
stopped at any point go on where it was, on this machine or another. A run's
state lives in the repo, tools/tuning/runs/NAME.json (--run NAME), and is
committed as the run goes, so that the next session resumes it with
"--run NAME" alone: the plan comes from the state. Its log, one line an
iteration, goes to the data folder ($SKARVOLIN_DATA, by default
~/.local/share/skarvolin/data, under spsa/NAME.log). --report prints the
rows of src/search/modern/parametres.h with the tuned values, and the diff.

Games are played by tools/matches/sprt.py's game loop (real clocks, a Stockfish
as referee of the rules); a game lost on time or by an illegal move counts as
lost, a game that could not be set up is not counted.

    tools/tuning/spsa.py --run NAME --engine "build-reglage/skarvolin --full-uci" \\
        --tc 5+0.05 -j 6 --iterations 2000 --pairs 3 --params MargeRasoir,MargeRetourFutilite
    tools/tuning/spsa.py --run NAME -j 6        # the same run, resumed

Python 3 standard library only.
"""

import argparse
import concurrent.futures
import difflib
import json
import os
import random
import re
import shlex
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "matches"))
import match  # noqa: E402
import sprt  # noqa: E402
import uci  # noqa: E402

DEFAULT_ENGINE = os.path.join(REPO, "build-reglage", "skarvolin")
HEADER = os.path.join(REPO, "src", "search", "modern", "parametres.h")
RUNS = os.path.join(REPO, "tools", "tuning", "runs")
LINE = re.compile(r"(\w+), int, (-?\d+), (-?\d+), (-?\d+), ([0-9.]+), ([0-9.]+)")
ALPHA, GAMMA = 0.602, 0.101


class Param:
    def __init__(self, name, value, lo, hi, c_end, r_end):
        self.name, self.value, self.lo, self.hi = name, value, lo, hi
        self.c_end, self.r_end = c_end, r_end

    def clamp(self, x):
        return min(max(x, self.lo), self.hi)


def parse_params(text):
    """The Params of a "spsa" listing; other lines are ignored."""
    params = []
    for line in text.splitlines():
        m = LINE.fullmatch(line.strip())
        if m:
            params.append(Param(m[1], int(m[2]), int(m[3]), int(m[4]), float(m[5]), float(m[6])))
    return params


def read_params(engine):
    """The list the tuning build gives; an error when the engine is not one."""
    try:
        out = subprocess.run(shlex.split(engine), input="spsa\nquit\n", capture_output=True,
                             text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        raise SystemExit(f"{engine}: {e}")
    params = parse_params(out)
    if not params:
        raise SystemExit(f"{engine}: no numbers listed by 'spsa' (not a tuning build? "
                         "configure with -DSKARVOLIN_REGLAGE=ON)")
    return params


class Schedule:
    """The gains of iteration k (1-based) of n for one number."""

    def __init__(self, c_end, r_end, n):
        self.big_a = 0.1 * n
        self.c = c_end * n ** GAMMA
        self.a = r_end * c_end ** 2 * (self.big_a + n) ** ALPHA

    def c_k(self, k):
        return self.c / k ** GAMMA

    def r_k(self, k):
        return self.a / (self.big_a + k) ** ALPHA / self.c_k(k) ** 2


def new_state(params, iterations, plan=None):
    """plan: what resuming the run needs besides theta (the numbers, the clock,
    the pairs, r_end), kept as given."""
    state = {"iteration": 0, "iterations": iterations,
             "theta": {p.name: float(p.value) for p in params},
             "games": 0, "w": 0, "d": 0, "l": 0}
    if plan is not None:
        state["plan"] = plan
    return state


def data_dir():
    """The folder outside the repo that keeps what lasts while the machine does."""
    return os.environ.get("SKARVOLIN_DATA") or os.path.join(
        os.path.expanduser("~"), ".local", "share", "skarvolin", "data")


def save_state(path, state):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(state, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(tmp, path)


def load_state(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def perturb(state, params, rng, ahead=0):
    """The perturbed pair of the next iteration from the current theta: a draw
    with its iteration number k, plus, minus, and each number's sign and gains.
    ahead: iterations drawn before it and not yet ended (the async workers'),
    so that its gains are those of its own k."""
    k = state["iteration"] + 1 + ahead
    n = state["iterations"]
    theta = state["theta"]
    draw = {"k": k, "plus": {}, "minus": {}, "signs": {}, "gains": {}}
    for p in params:
        s = Schedule(p.c_end, p.r_end, n)
        delta = rng.choice((-1, 1))
        ck = s.c_k(min(k, n))
        draw["signs"][p.name] = delta
        draw["gains"][p.name] = (ck, s.r_k(min(k, n)))
        draw["plus"][p.name] = p.clamp(round(theta[p.name] + ck * delta))
        draw["minus"][p.name] = p.clamp(round(theta[p.name] - ck * delta))
    return draw


def apply(state, params, draw, w, d, l):
    """Theta moved by a draw's result (the w, d, l of plus); one more iteration
    counted. Answers the iteration's record."""
    theta = state["theta"]
    for p in params:
        ck, rk = draw["gains"][p.name]
        theta[p.name] = float(p.clamp(theta[p.name] + rk * ck * (w - l) * draw["signs"][p.name]))
    state["iteration"] += 1
    state["games"] += w + d + l
    state["w"] += w
    state["d"] += d
    state["l"] += l
    return {"k": state["iteration"], "w": w, "d": d, "l": l, "plus": draw["plus"],
            "minus": draw["minus"]}


def step(state, params, play, rng):
    """One SPSA iteration on state (changed in place): the perturbed pair built,
    play(plus, minus, k) giving the (w, d, l) of plus, theta moved. Answers the
    iteration's record."""
    draw = perturb(state, params, rng)
    w, d, l = play(draw["plus"], draw["minus"], draw["k"])
    return apply(state, params, draw, w, d, l)


def run_async(state, params, play, rng, workers, limit, done_one):
    """Iterations on workers threads at once, as OpenBench's workers do: each
    draws its pair from theta as it stands, plays, and moves theta when its games
    end, while the others play on. No core waits for the slowest game of an
    iteration. At most limit iterations (0: until the plan's end); done_one(record)
    after each, under the lock. A failure of one worker stops the others' draws."""
    lock = threading.Lock()
    began = [0]
    failed = []

    def worker():
        while True:
            with lock:
                if failed or state["iteration"] + began[0] >= state["iterations"]:
                    return
                if limit and state["iteration"] + began[0] >= limit:
                    return
                draw = perturb(state, params, rng, began[0])
                began[0] += 1
            try:
                w, d, l = play(draw["plus"], draw["minus"], draw["k"])
            except BaseException as e:  # noqa: BLE001 - handed to the caller below
                with lock:
                    began[0] -= 1
                    failed.append(e)
                return
            with lock:
                began[0] -= 1
                done_one(apply(state, params, draw, w, d, l))

    threads = [threading.Thread(target=worker, daemon=True) for _ in range(workers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failed:
        raise failed[0]


class GameArgs:
    def __init__(self, referee, max_plies):
        self.referee = referee
        self.max_plies = max_plies
        self.movestogo = 0
        self.chess960 = 0  # the tuner plays standard openings only


def match_player(args, fens, rng, jobs=None):
    """play(plus, minus, k): args.pairs game pairs on jobs (by default args.jobs)
    workers, each pair one opening with the colours swapped."""
    jobs = jobs or args.jobs
    draws = threading.Lock()  # the openings' generator, shared by the async workers
    game_args = GameArgs(args.referee, args.max_plies)
    base = [("Threads", 1), ("Hash", args.hash)]

    def play(plus, minus, k):
        # A value the engine refuses is a failure, not a game with the old value.
        a = sprt.Moteur(args.engine, base + sorted(plus.items()), "plus", strict=True)
        b = sprt.Moteur(args.engine, base + sorted(minus.items()), "minus", strict=True)
        games = []
        for pair in range(args.pairs):
            with draws:
                fen = rng.choice(fens)
            for a_white in (True, False):
                games.append(sprt.Partie(len(games) + 1, fen, a_white, args.tc, game_args))
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            done = list(pool.map(lambda g: g.jouer(a, b), games))
        w = d = l = 0
        for g in done:
            if g.resultat is None:
                print(f"iteration {k} game {g.numero}: not counted ({g.raison})", flush=True)
            elif g.resultat == 1.0:
                w += 1
            elif g.resultat == 0.5:
                d += 1
            else:
                l += 1
            if g.faute:
                print(f"iteration {k} game {g.numero}: {g.raison}", flush=True)
        return w, d, l

    return play


def log_line(state, record, params):
    values = " ".join(f"{p.name}={state['theta'][p.name]:.2f}" for p in params)
    return (f"iter {record['k']}/{state['iterations']} W/D/L {record['w']}/{record['d']}/"
            f"{record['l']} total {state['w']}/{state['d']}/{state['l']} "
            f"({state['games']} games)  {values}")


def header_rows(theta, header=HEADER):
    """The header's text with the tuned values as the rows' defaults: (new text, old text)."""
    with open(header, encoding="utf-8") as f:
        old = f.read()
    row = re.compile(r"X\((\w+), (\w+), (-?\d+), (-?\d+), (-?\d+), (\d+)\)( *\\)?")

    def replace(m):
        if m[1] not in theta:
            return m[0]
        text = f"X({m[1]}, {m[2]}, {round(theta[m[1]])}, {m[4]}, {m[5]}, {m[6]})"
        if not m[7]:
            return text
        # The line's continuation stays in its column, as the formatter put it.
        width = len(m[0]) - 1
        return text + " " * max(1, width - len(text)) + "\\"

    return row.sub(replace, old), old


def report(state, header=HEADER):
    new, old = header_rows(state["theta"], header)
    rows = [line.strip().rstrip("\\").strip() for line in new.splitlines()
            if re.match(r"\s*X\((\w+),", line) and re.match(r"\s*X\((\w+),", line)[1]
            in state["theta"]]
    diff = difflib.unified_diff(old.splitlines(keepends=True), new.splitlines(keepends=True),
                                "a/src/search/modern/parametres.h",
                                "b/src/search/modern/parametres.h")
    return "\n".join(rows) + "\n\n" + "".join(diff)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default=DEFAULT_ENGINE + " --full-uci",
                        help="the tuning build, a command line (default: %(default)s)")
    parser.add_argument("--params", default="",
                        help="NAME,NAME: only these numbers (default: every one listed)")
    parser.add_argument("--tc", type=match.parse_control, default=None,
                        metavar="BASE+INC", help="seconds, e.g. 5+0.05 (default; a resumed "
                        "run's own)")
    parser.add_argument("--iterations", type=int, default=1000,
                        help="planned iterations N, which the schedule ends at")
    parser.add_argument("--r-end", type=float, default=None, metavar="R",
                        help="the learning rate at the plan's end for every number, in place "
                             "of the engine's (a resumed run keeps its own)")
    parser.add_argument("--pairs", type=int, default=None,
                        help="game pairs per iteration (default 1; a resumed run's own)")
    parser.add_argument("--jobs", "-j", type=int, default=2, help="games played at once")
    parser.add_argument("--hash", type=int, default=16, help="each engine's Hash in MiB")
    parser.add_argument("--run", metavar="NAME",
                        help="the run's state in tools/tuning/runs/NAME.json, its log in the "
                             "data folder's spsa/NAME.log")
    parser.add_argument("--state", help="resume file, in place of --run's")
    parser.add_argument("--log", help="one line per iteration, in place of --run's")
    parser.add_argument("--restart", action="store_true", help="ignore an existing state file")
    parser.add_argument("--stop-after", type=int, default=0, metavar="K",
                        help="stop after K iterations of this run (the state stays)")
    parser.add_argument("--report", action="store_true",
                        help="print the state's values as header rows and a diff, and exit")
    parser.add_argument("--openings", action="append", metavar="FILE",
                        help="EPD/FEN file; may be repeated (default: tests/games/ouvertures.epd)")
    parser.add_argument("--referee", default=match.DEFAULT_PEER)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--async", dest="asynchrone", action="store_true",
                        help="jobs / (2 pairs) iterations at once, each moving theta when its "
                             "games end (OpenBench's way; no core waits for an iteration's "
                             "slowest game)")
    args = parser.parse_args(argv)
    if args.run:
        if args.state or not re.fullmatch(r"[\w.+-]+", args.run):
            parser.error("--run takes a plain NAME (letters, digits, . + -), without --state")
        args.state = os.path.join(RUNS, args.run + ".json")
        if not args.log:
            args.log = os.path.join(data_dir(), "spsa", args.run + ".log")
    elif not args.state:
        parser.error("give --run NAME (tools/tuning/runs/NAME.json) or --state FILE")
    args.log = args.log or os.path.splitext(args.state)[0] + ".log"

    if args.report:
        if not os.path.exists(args.state):
            parser.error(f"no state file {args.state}")
        print(report(load_state(args.state)), end="")
        return 0

    state = None
    if os.path.exists(args.state) and not args.restart:
        state = load_state(args.state)
        # A resumed run keeps its plan unless told otherwise.
        plan = state.get("plan", {})
        args.params = args.params or ",".join(plan.get("params", []))
        if args.r_end is None:
            args.r_end = plan.get("r_end")
        if args.tc is None and plan.get("tc"):
            args.tc = match.parse_control(plan["tc"])
        if args.pairs is None:
            args.pairs = plan.get("pairs")
    args.tc = args.tc or match.Control(5000, 50, None)
    args.pairs = args.pairs or 1
    params = read_params(args.engine)
    if args.params:
        wanted = [n.strip() for n in args.params.split(",") if n.strip()]
        known = {p.name for p in params}
        unknown = [n for n in wanted if n not in known]
        if unknown:
            parser.error(f"unknown numbers {', '.join(unknown)}; the engine lists "
                         f"{', '.join(sorted(known))}")
        params = [p for p in params if p.name in wanted]
    if args.r_end is not None:
        if args.r_end <= 0:
            parser.error("--r-end must be above zero")
        for p in params:
            p.r_end = args.r_end
    if state is not None:
        missing = [p.name for p in params if p.name not in state["theta"]]
        if missing:
            parser.error(f"{args.state} has no value for {', '.join(missing)} (--restart?)")
        print(f"resuming {args.state} after iteration {state['iteration']}", flush=True)
    else:
        state = new_state(params, args.iterations,
                          {"params": [p.name for p in params], "r_end": args.r_end,
                           "tc": match.format_control(args.tc), "pairs": args.pairs})
    fens = []
    for path in args.openings or [sprt.DEFAULT_OPENINGS]:
        fens += match.read_openings(path)
    rng = random.Random(args.seed if args.seed is not None else time.time_ns())
    workers = max(args.jobs // (2 * args.pairs), 1) if args.asynchrone else 1
    play = match_player(args, fens, rng, 2 * args.pairs if args.asynchrone else args.jobs)
    print(f"{len(params)} numbers, tc {match.format_control(args.tc)}, {args.pairs} pairs "
          f"an iteration, {args.jobs} at a time"
          f"{f' ({workers} iterations at once)' if args.asynchrone else ''}, "
          f"{state['iterations']} iterations", flush=True)
    for path in (args.state, args.log):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(args.log, "a", encoding="utf-8") as log:
        def done_one(record):
            save_state(args.state, state)
            line = log_line(state, record, params)
            print(line, flush=True)
            log.write(line + "\n")
            log.flush()

        limit = state["iteration"] + args.stop_after if args.stop_after else 0
        if args.asynchrone:
            run_async(state, params, play, rng, workers, limit, done_one)
        else:
            while state["iteration"] < state["iterations"]:
                if limit and state["iteration"] >= limit:
                    break
                done_one(step(state, params, play, rng))
    print(report(state), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
