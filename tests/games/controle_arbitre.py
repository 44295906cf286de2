#!/usr/bin/env python3
"""Proves that tools/match.py catches every fault it must fail on.

  python3 controle_arbitre.py STOCKFISH

Each case plays one short game against tests/games/moteur_fautif.py with one fault
and expects the driver to fail with that fault counted once in its summary; a clean
game must pass.
"""

import os
import re
import subprocess
import sys
import unittest

ICI = os.path.dirname(os.path.abspath(__file__))
MATCH = os.path.join(ICI, "..", "..", "tools", "match.py")
FAUTIF = os.path.join(ICI, "moteur_fautif.py")
STOCKFISH = None

# fault of the engine -> the summary's count that must be 1
CAS = [
    ("illegal", "illegal moves"),
    ("malforme", "illegal moves"),
    ("bavard", "protocol errors"),
    ("position", "protocol errors"),
    ("deux", "protocol errors"),
    ("bd", "board drifts"),
    ("crash", "crashes"),
    ("stderr", "crashes"),
    ("sortie", "crashes"),
    ("lent", "time losses"),
    ("silence", "missing bestmoves"),
]
COMPTES = ["illegal moves", "time losses", "crashes", "missing bestmoves", "protocol errors",
           "board drifts"]


def jouer(faute):
    env = dict(os.environ, FAUTE=faute, FAUTE_STOCKFISH=STOCKFISH)
    resultat = subprocess.run(
        [sys.executable, MATCH, "--engine", FAUTIF, "--peer", STOCKFISH, "--games", "1",
         "--tc", "2+0.02", "-j", "1"], env=env, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, text=True, timeout=120)
    resume = resultat.stdout.strip().split("\n")
    ligne = next(l for l in resume if l.strip().startswith("2+0.02: games"))
    comptes = {nom: int(re.search(nom + r" (\d+)", ligne).group(1)) for nom in COMPTES}
    return resultat.returncode, comptes, resultat.stdout


class Arbitre(unittest.TestCase):
    def test_une_partie_propre_passe(self):
        code, comptes, sortie = jouer("")
        self.assertEqual(code, 0, sortie)
        self.assertEqual(sum(comptes.values()), 0, sortie)
        self.assertIn("RESULT: passed", sortie)

    def test_chaque_faute_est_vue(self):
        for faute, nom in CAS:
            with self.subTest(faute=faute):
                code, comptes, sortie = jouer(faute)
                self.assertEqual(code, 1, sortie)
                attendu = {n: (1 if n == nom else 0) for n in COMPTES}
                self.assertEqual(comptes, attendu, sortie)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    STOCKFISH = sys.argv.pop(1)
    unittest.main(verbosity=2)
