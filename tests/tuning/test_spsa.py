#!/usr/bin/env python3
"""The SPSA tuner (tools/tuning/spsa.py): its step on made-up game results, its
schedule, the state a stopped run resumes from, the listing it reads and the
header rows it writes. With --engine (a tuning build), also one real iteration
of two games at 1 s + 0.01 s on two workers.

Python 3 standard library only.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "tuning"))
import spsa  # noqa: E402

ENGINE = None  # --engine: the tuning build for the smoke case

LISTING = """id name whatever
MargeRasoir, int, 250, 50, 600, 25, 0.002
SeeCaptureParPly, int, -90, -250, -20, 10, 0.002
ReductionBase, int, 75, 0, 200, 8, 0.002
"""


def params():
    return spsa.parse_params(LISTING)


class Listing(unittest.TestCase):
    def test_lines_read_others_skipped(self):
        p = params()
        self.assertEqual([(x.name, x.value, x.lo, x.hi, x.c_end, x.r_end) for x in p],
                         [("MargeRasoir", 250, 50, 600, 25.0, 0.002),
                          ("SeeCaptureParPly", -90, -250, -20, 10.0, 0.002),
                          ("ReductionBase", 75, 0, 200, 8.0, 0.002)])


class Step(unittest.TestCase):
    def test_schedule_ends_at_c_end_and_r_end(self):
        for n in (1, 50, 2000):
            s = spsa.Schedule(25.0, 0.002, n)
            self.assertAlmostEqual(s.c_k(n), 25.0)
            self.assertAlmostEqual(s.r_k(n), 0.002)
            self.assertGreater(s.c_k(1), s.c_k(n) - 1e-9)  # the perturbation shrinks

    def test_one_step_moves_theta_by_the_result(self):
        p = params()
        state = spsa.new_state(p, 100)
        seen = []

        def play(plus, minus, k):
            seen.append((dict(plus), dict(minus), k))
            return 3, 1, 0  # plus wins by three

        # The same draws of the signs as the step will make.
        rng_copy = random.Random(7)
        signs = [rng_copy.choice((-1, 1)) for _ in p]
        record = spsa.step(state, p, play, random.Random(7))
        self.assertEqual(len(seen), 1)
        plus, minus, k = seen[0]
        self.assertEqual(k, 1)
        for x, delta in zip(p, signs):
            s = spsa.Schedule(x.c_end, x.r_end, 100)
            ck, rk = s.c_k(1), s.r_k(1)
            self.assertEqual(plus[x.name], x.clamp(round(x.value + ck * delta)), x.name)
            self.assertEqual(minus[x.name], x.clamp(round(x.value - ck * delta)), x.name)
            self.assertNotEqual(plus[x.name], minus[x.name], x.name)
            # Towards the winner: theta + R_k c_k (W - L) delta.
            self.assertAlmostEqual(state["theta"][x.name], x.value + rk * ck * 3 * delta)
            self.assertGreater((state["theta"][x.name] - x.value) * delta, 0, x.name)
        self.assertEqual((state["iteration"], state["games"], state["w"], state["d"], state["l"]),
                         (1, 4, 3, 1, 0))
        self.assertEqual((record["w"], record["d"], record["l"]), (3, 1, 0))

    def test_bounds_hold(self):
        p = params()
        state = spsa.new_state(p, 10)
        state["theta"]["MargeRasoir"] = 599.0
        rng = random.Random(3)
        for _ in range(10):
            spsa.step(state, p, lambda plus, minus, k: (2, 0, 0), rng)
            spsa.step(state, p, lambda plus, minus, k: (0, 0, 2), rng)
            for x in p:
                self.assertGreaterEqual(state["theta"][x.name], x.lo)
                self.assertLessEqual(state["theta"][x.name], x.hi)

    def test_finds_a_made_up_optimum(self):
        # Games decided by which side is nearer the best values, with noise:
        # the tuned values move from their start to near the optimum.
        # A learning rate ten times the engine's: 600 iterations are enough here.
        p = spsa.parse_params(LISTING.replace("0.002", "0.05"))
        best = {"MargeRasoir": 400, "SeeCaptureParPly": -150, "ReductionBase": 40}
        state = spsa.new_state(p, 600)
        rng = random.Random(11)
        noise = random.Random(5)

        def play(plus, minus, k):
            def loss(v):
                return sum(((v[n] - best[n]) / (x.hi - x.lo)) ** 2 for n, x in
                           ((x.name, x) for x in p))
            w = l = 0
            for _ in range(2):
                if loss(plus) + noise.gauss(0, 0.002) < loss(minus):
                    w += 1
                else:
                    l += 1
            return w, 0, l

        for _ in range(600):
            spsa.step(state, p, play, rng)
        for x in p:
            start = abs(x.value - best[x.name])
            end = abs(state["theta"][x.name] - best[x.name])
            self.assertLess(end, start / 3, f"{x.name}: {state['theta'][x.name]:.1f}")


class Async(unittest.TestCase):
    def test_workers_at_once_find_the_optimum_and_count_every_game(self):
        # The made-up games above, played by four workers at once (each game a
        # short sleep, so that they overlap): every iteration of the plan done
        # once, each its own k, every game counted, theta near the optimum.
        import threading
        import time
        p = spsa.parse_params(LISTING.replace("0.002", "0.05"))
        best = {"MargeRasoir": 400, "SeeCaptureParPly": -150, "ReductionBase": 40}
        state = spsa.new_state(p, 600)
        noise, lock, ks, records = random.Random(5), threading.Lock(), [], []

        def loss(v):
            return sum(((v[x.name] - best[x.name]) / (x.hi - x.lo)) ** 2 for x in p)

        def play(plus, minus, k):
            time.sleep(0.0005)
            with lock:
                ks.append(k)
                wins = sum(loss(plus) + noise.gauss(0, 0.002) < loss(minus) for _ in range(2))
            return wins, 0, 2 - wins

        spsa.run_async(state, p, play, random.Random(11), 4, 0, records.append)
        self.assertEqual(sorted(ks), list(range(1, 601)))
        self.assertEqual((state["iteration"], state["games"], len(records)), (600, 1200, 600))
        self.assertEqual(state["w"] + state["l"], 1200)
        for x in p:
            start = abs(x.value - best[x.name])
            end = abs(state["theta"][x.name] - best[x.name])
            self.assertLess(end, start / 3, f"{x.name}: {state['theta'][x.name]:.1f}")

    def test_a_draw_ahead_has_the_gains_of_its_own_k(self):
        p = params()
        state = spsa.new_state(p, 100)
        state["iteration"] = 20
        draw = spsa.perturb(state, p, random.Random(3), ahead=4)
        self.assertEqual(draw["k"], 25)
        for x in p:
            s = spsa.Schedule(x.c_end, x.r_end, 100)
            self.assertEqual(draw["gains"][x.name], (s.c_k(25), s.r_k(25)))

    def test_a_limit_and_a_failure_stop_the_workers(self):
        p = params()
        state = spsa.new_state(p, 100)
        spsa.run_async(state, p, lambda plus, minus, k: (1, 0, 1), random.Random(1), 3, 7,
                       lambda record: None)
        self.assertEqual(state["iteration"], 7)

        def broken(plus, minus, k):
            if k >= 10:
                raise RuntimeError("an engine refused a value")
            return 1, 0, 1

        with self.assertRaises(RuntimeError):
            spsa.run_async(state, p, broken, random.Random(1), 3, 0, lambda record: None)
        self.assertLess(state["iteration"], 100)


class Resume(unittest.TestCase):
    def test_state_round_trip(self):
        p = params()
        state = spsa.new_state(p, 20)
        spsa.step(state, p, lambda plus, minus, k: (1, 0, 1), random.Random(1))
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "state.json")
            spsa.save_state(path, state)
            self.assertEqual(spsa.load_state(path), state)
            self.assertFalse(os.path.exists(path + ".tmp"))

    def test_a_stopped_run_goes_on(self):
        # Two runs of one iteration each, then a third with nothing left: the
        # state counts on from where the last stopped, the log has each line once,
        # and the runs resumed from the state alone keep the first one's plan
        # (numbers, clock, pairs, r_end).
        calls, plans = [], []

        def player(args, fens, rng, jobs=None):
            plans.append((spsa.match.format_control(args.tc), args.pairs))

            def play(plus, minus, k):
                calls.append(k)
                return 1, 1, 0
            return play

        def perturb(state, params, rng, ahead=0):
            plans.append(tuple((p.name, p.r_end) for p in params))
            return old_perturb(state, params, rng, ahead)

        old_read, old_player, old_perturb = spsa.read_params, spsa.match_player, spsa.perturb
        spsa.read_params, spsa.match_player = (lambda engine: params()), player
        spsa.perturb = perturb
        try:
            with tempfile.TemporaryDirectory() as d:
                state, log = os.path.join(d, "s.json"), os.path.join(d, "s.log")
                common = ["--state", state, "--log", log, "--seed", "1"]
                with open(os.devnull, "w") as null:
                    old_out, sys.stdout = sys.stdout, null
                    try:
                        spsa.main(common + ["--stop-after", "1", "--iterations", "2", "--params",
                                            "MargeRasoir,ReductionBase", "--r-end", "0.01",
                                            "--tc", "2+0.02", "--pairs", "2"])
                        first = spsa.load_state(state)
                        spsa.main(common + ["--stop-after", "1"])
                        spsa.main(common)
                    finally:
                        sys.stdout = old_out
                last = spsa.load_state(state)
                with open(log) as f:
                    lines = f.read().splitlines()
        finally:
            spsa.read_params, spsa.match_player = old_read, old_player
            spsa.perturb = old_perturb
        self.assertEqual(calls, [1, 2])
        self.assertEqual(first["iteration"], 1)
        self.assertEqual((last["iteration"], last["games"], last["w"], last["d"]), (2, 4, 2, 2))
        self.assertEqual(sorted(last["theta"]), ["MargeRasoir", "ReductionBase"])
        self.assertEqual([l.split()[1] for l in lines], ["1/2", "2/2"])
        tuned = (("MargeRasoir", 0.01), ("ReductionBase", 0.01))
        self.assertEqual(plans, [("2+0.02", 2), tuned, ("2+0.02", 2), tuned, ("2+0.02", 2)])

    def test_a_run_by_name_keeps_its_state_in_the_repo(self):
        # --run NAME: the state in tools/tuning/runs, the log in the data folder;
        # a name that would leave the folder is refused.
        def player(args, fens, rng, jobs=None):
            return lambda plus, minus, k: (0, 2, 0)

        old = spsa.read_params, spsa.match_player, spsa.RUNS, os.environ.get("SKARVOLIN_DATA")
        with tempfile.TemporaryDirectory() as d:
            spsa.read_params, spsa.match_player = (lambda engine: params()), player
            spsa.RUNS = os.path.join(d, "runs")
            os.environ["SKARVOLIN_DATA"] = os.path.join(d, "data")
            try:
                with open(os.devnull, "w") as null:
                    old_out, old_err, sys.stdout, sys.stderr = sys.stdout, sys.stderr, null, null
                    try:
                        spsa.main(["--run", "essai", "--iterations", "1", "--seed", "1"])
                        with self.assertRaises(SystemExit):
                            spsa.main(["--run", "../essai", "--iterations", "1"])
                    finally:
                        sys.stdout, sys.stderr = old_out, old_err
                state = spsa.load_state(os.path.join(d, "runs", "essai.json"))
                with open(os.path.join(d, "data", "spsa", "essai.log")) as f:
                    lines = f.read().splitlines()
            finally:
                spsa.read_params, spsa.match_player, spsa.RUNS = old[:3]
                if old[3] is None:
                    del os.environ["SKARVOLIN_DATA"]
                else:
                    os.environ["SKARVOLIN_DATA"] = old[3]
            self.assertEqual(sorted(os.listdir(d)), ["data", "runs"])
        self.assertEqual((state["iteration"], state["d"]), (1, 2))
        self.assertEqual(state["plan"]["params"], [p.name for p in params()])
        self.assertEqual(len(lines), 1)


def with_header(text, use):
    """use(path) of a parameters header holding text."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "p.h")
        with open(path, "w") as f:
            f.write(text)
        return use(path)


class Report(unittest.TestCase):
    def test_rows_and_diff_of_the_tuned_values(self):
        header = ("#define LIST(X) \\\n"
                  "    X(MargeRasoir, TEntier, 250, 50, 600, 25) \\\n"
                  "    X(ReductionBase, TCentiemes, 75, 0, 200, 8) \\\n"
                  "    X(MargeDelta, TEntier, 200, 50, 500, 20)\n")
        text = with_header(header, lambda path: spsa.report(
            {"theta": {"MargeRasoir": 262.6, "ReductionBase": 74.2}}, path))
        rows, _, diff = text.partition("\n\n")
        self.assertEqual(rows.splitlines(), ["X(MargeRasoir, TEntier, 263, 50, 600, 25)",
                                             "X(ReductionBase, TCentiemes, 74, 0, 200, 8)"])
        self.assertIn("-    X(MargeRasoir, TEntier, 250, 50, 600, 25) \\", diff)
        self.assertIn("+    X(MargeRasoir, TEntier, 263, 50, 600, 25) \\", diff)
        self.assertNotIn("MargeDelta, TEntier, 2", diff.replace(" X(MargeDelta", ""))

    def test_a_value_of_another_width_keeps_the_continuations_column(self):
        header = ("#define LIST(X)                                 \\\n"
                  "    X(MargeDelta, TEntier, 200, 50, 500, 20)    \\\n"
                  "    X(ReductionBase, TCentiemes, 98, 0, 200, 8) \\\n"
                  "    X(MargeRasoir, TEntier, 250, 50, 600, 25)\n")
        new, _ = with_header(header, lambda path: spsa.header_rows(
            {"MargeDelta": 95.2, "ReductionBase": 101.0, "MargeRasoir": 9.0}, path))
        lines = new.splitlines()
        self.assertEqual(lines[1], "    X(MargeDelta, TEntier, 95, 50, 500, 20)     \\")
        self.assertEqual(lines[2], "    X(ReductionBase, TCentiemes, 101, 0, 200, 8) \\")
        self.assertEqual(lines[3], "    X(MargeRasoir, TEntier, 9, 50, 600, 25)")
        self.assertEqual(len(lines[1]), len(lines[0]))

    def test_the_header_rows_are_the_engines_numbers(self):
        # Every row of the real header is found by the report's pattern: a
        # tuned value is never left out of the paste.
        with open(spsa.HEADER) as f:
            text = f.read()
        rows = spsa.re.findall(r"^\s*X\((\w+),", text, spsa.re.M)
        new, _ = spsa.header_rows({n: 1.0 for n in rows})
        self.assertEqual(len(spsa.re.findall(r"X\(\w+, \w+, 1, ", new)), len(rows))


class Smoke(unittest.TestCase):
    def test_one_iteration_of_two_games(self):
        if ENGINE is None:
            self.skipTest("no tuning build given (--engine)")
        with tempfile.TemporaryDirectory() as d:
            state, log = os.path.join(d, "s.json"), os.path.join(d, "s.log")
            r = subprocess.run(
                [sys.executable, os.path.join(REPO, "tools", "tuning", "spsa.py"),
                 "--engine", f"{ENGINE} --full-uci", "--tc", "1+0.01", "-j", "2",
                 "--pairs", "1", "--iterations", "1", "--state", state, "--log", log,
                 "--params", "MargeRasoir,ReductionBase,DouxChute", "--seed", "2"],
                capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            s = spsa.load_state(state)
            self.assertEqual(s["iteration"], 1)
            self.assertEqual(s["w"] + s["d"] + s["l"], 2, r.stdout)
            with open(log) as f:
                self.assertEqual(len(f.read().splitlines()), 1)
            self.assertIn("X(MargeRasoir, TEntier, ", r.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", help="a tuning build's skarvolin, for the smoke case")
    args, rest = parser.parse_known_args()
    ENGINE = args.engine
    unittest.main(argv=[sys.argv[0]] + rest)
