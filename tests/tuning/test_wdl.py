#!/usr/bin/env python3
"""The win/draw/loss fit (tools/tuning/wdl.py): it finds a model it was given
back from games drawn by that model, and it reads the records the engine's game
tool writes. The second needs SKARVOLIN_PARTIES (the tool's path) and is skipped
without it."""

import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "tuning"))
import wdl  # noqa: E402


def drawn_from(a, b, n, rng):
    """n positions (game, score, material, ply, outcome) whose outcomes follow
    a(x), b(x), the model's form, x = material / 78."""
    positions = []
    for i in range(n):
        m = rng.randrange(0, 79)
        s = rng.randrange(-800, 801, 4)
        x = m / wdl.MATERIEL_DEPART
        pw = wdl.sigma((s - a(x)) / b(x))
        pl = wdl.sigma((-s - a(x)) / b(x))
        r = rng.random()
        positions.append((i, s, m, 0, 0 if r < pw else 2 if r < pw + pl else 1))
    return positions


class Fit(unittest.TestCase):
    def test_a_model_is_found_again_from_its_games(self):
        rng = random.Random(7)
        positions = drawn_from(lambda x: 100 + 250 * x, lambda x: 50 + 80 * x, 30000, rng)
        theta, _ = wdl.ajuster(wdl.cellules(positions, wdl.MODELES["material, degree 1"]))
        for got, want, tolerance in zip(theta, (100, 250, 50, 80), (15, 30, 8, 15)):
            self.assertLess(abs(got - want), tolerance, [round(t, 1) for t in theta])

    def test_the_held_out_loss_prefers_the_true_form(self):
        # Games of a constant model: the constant fit is not worse on fresh games
        # than the cubic one (which can only fit noise), and both are near the
        # true model's own loss.
        rng = random.Random(8)
        true_a, true_b = 180.0, 70.0
        learn = drawn_from(lambda x: true_a, lambda x: true_b, 20000, rng)
        held = drawn_from(lambda x: true_a, lambda x: true_b, 20000, rng)
        losses = {}
        for name in ("constant", "material, degree 3"):
            terms = wdl.MODELES[name]
            theta, _ = wdl.ajuster(wdl.cellules(learn, terms))
            losses[name] = -wdl.vraisemblance(theta, wdl.cellules(held, terms)) / len(held)
        truth = -wdl.vraisemblance([true_a, true_b], wdl.cellules(held, wdl.MODELES["constant"]))
        truth /= len(held)
        self.assertLessEqual(losses["constant"], losses["material, degree 3"] + 1e-4)
        for name, loss in losses.items():
            self.assertLess(abs(loss - truth), 0.005, (name, loss, truth))


@unittest.skipUnless(os.environ.get("SKARVOLIN_PARTIES"), "SKARVOLIN_PARTIES is not set")
class EngineRecords(unittest.TestCase):
    def test_the_game_tools_records_read_as_positions(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "parties.bin")
            subprocess.run([os.environ["SKARVOLIN_PARTIES"], "8", path, "--modern", "1",
                            "--bin", "1", "--nodes", "800", "--depth", "30", "--threads", "1",
                            "--seed", "5"], check=True, capture_output=True)
            self.assertEqual(os.path.getsize(path) % wdl.ENREGISTREMENT.size, 0)
            positions = wdl.lire_bin(path)
        self.assertGreater(len(positions), 100)
        self.assertEqual({p[0] for p in positions}, set(range(8)), "the games' numbers")
        self.assertTrue(all(0 <= p[2] <= wdl.MATERIEL_DEPART for p in positions))
        self.assertGreaterEqual(max(p[2] for p in positions), 70, "no opening's material")
        # The score and the outcome are both the side to move's: a search that
        # sees a clear edge mostly does not lose the game from there.
        ahead = [p[4] for p in positions if p[1] >= 300]
        behind = [p[4] for p in positions if p[1] <= -300]
        self.assertTrue(ahead and behind)
        self.assertGreater(ahead.count(0), ahead.count(2))
        self.assertGreater(behind.count(2), behind.count(0))


if __name__ == "__main__":
    unittest.main()
