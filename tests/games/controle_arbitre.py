#!/usr/bin/env python3
"""Proves that tools/matches/match.py catches every fault it must fail on.

  python3 controle_arbitre.py STOCKFISH

Each case plays one short game against tests/games/moteur_fautif.py with one fault
and expects the driver to fail with that fault counted once in its summary; a clean
game must pass. The faults are tried in both modes (in full mode from the openings
of ouvertures.epd), the slow reply also at a fixed time per move; a bad opening file
must be refused before any game. The engine-against-engine driver
(tools/matches/sprt.py) must take a bestmove written with more blanks than needed.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ICI = os.path.dirname(os.path.abspath(__file__))
MATCH = os.path.join(ICI, "..", "..", "tools", "matches", "match.py")
SPRT = os.path.join(ICI, "..", "..", "tools", "matches", "sprt.py")
FAUTIF = os.path.join(ICI, "moteur_fautif.py")
OUVERTURES = os.path.join(ICI, "ouvertures.epd")
STOCKFISH = None

HORLOGE = ["--tc", "2+0.02"]
COMPLET = ["--mode", "full", "--openings", OUVERTURES]
PAR_COUP = ["--movetime", "100", "--max-plies", "60"]

# fault of the engine, the driver's options -> the summary's count that must be 1
CAS = [
    ("illegal", HORLOGE, "illegal moves"),
    ("malforme", HORLOGE, "illegal moves"),
    ("bavard", HORLOGE, "protocol errors"),
    ("position", HORLOGE, "protocol errors"),
    ("deux", HORLOGE, "protocol errors"),
    ("bd", HORLOGE, "board drifts"),
    ("crash", HORLOGE, "crashes"),
    ("stderr", HORLOGE, "crashes"),
    ("sortie", HORLOGE, "crashes"),
    ("lent", HORLOGE, "time losses"),
    ("silence", HORLOGE, "missing bestmoves"),
    ("illegal", COMPLET + HORLOGE, "illegal moves"),
    ("malforme", COMPLET + HORLOGE, "illegal moves"),
    ("bavard", COMPLET + HORLOGE, "protocol errors"),
    ("position", COMPLET + HORLOGE, "protocol errors"),
    ("deux", COMPLET + HORLOGE, "protocol errors"),
    ("crash", COMPLET + HORLOGE, "crashes"),
    ("stderr", COMPLET + HORLOGE, "crashes"),
    ("sortie", COMPLET + HORLOGE, "crashes"),
    ("silence", COMPLET + PAR_COUP, "missing bestmoves"),
    ("ponder", COMPLET + HORLOGE, "protocol errors"),
    ("pv", COMPLET + HORLOGE, "protocol errors"),
    ("nps", COMPLET + HORLOGE, "protocol errors"),
    ("lent", COMPLET + HORLOGE, "time losses"),
    ("lent", COMPLET + PAR_COUP, "time losses"),
]
# "info" lines of the full mode after 1.e4 (legal: black's moves), judged by the driver.
LEGAUX = {"e7e5", "g8f6", "d7d5"}
INFO_ACCEPTEES = [
    ("info depth 3 seldepth 5 score cp -12 upperbound nodes 10 nps 5 hashfull 3 time 1 pv e7e5 "
     "g1f3", 3),
    ("info depth 9 score mate -2 lowerbound time 0 nodes 0 pv g8f6", 9),
    ("info depth 2 currmove d7d5 currmovenumber 1", 2),
    ("info multipv 1 depth 1 seldepth 1 score cp 20 nodes 20 nps 10000 hashfull 0 tbhits 0 "
     "time 2 pv e7e5", 1),
    ("info string pv z9z9 nps - is free text", None),
    ("info depth 4 score cp 35 wdl 420 480 100 nodes 9 pv e7e5", 4),
    ("info depth 6 score mate -3 upperbound wdl 0 0 1000 time 3", 6),
]
INFO_REFUSEES = [
    "info", "info depth x", "info seldepth 2.5", "info nodes -1", "info nps -", "info time",
    "info hashfull 1001", "info score cp", "info score wdl 1", "info score mate 1 exact",
    "info pv", "info pv e2e4", "info depth 3 pv e7e5 ?", "info currmove e2e4",
    "info rubbish 1", "info depth 2 score cp 5 wdl 400 500", "info score cp 5 wdl 400 500 101",
    "info score cp 5 wdl 400 x 100", "info wdl -1 1 1000",
]
COMPTES = ["illegal moves", "time losses", "crashes", "missing bestmoves", "protocol errors",
           "board drifts"]


def lancer(options, faute="", jeux=1):
    env = dict(os.environ, FAUTE=faute, FAUTE_STOCKFISH=STOCKFISH)
    return subprocess.run(
        [sys.executable, MATCH, "--engine", FAUTIF, "--peer", STOCKFISH, "--games", str(jeux),
         "-j", "1"] + options, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        text=True, timeout=120)


def jouer(faute, options):
    resultat = lancer(options, faute)
    ligne = next(l for l in resultat.stdout.split("\n") if re.search(r"\S: games \d", l))
    comptes = {nom: int(re.search(nom + r" (\d+)", ligne).group(1)) for nom in COMPTES}
    return resultat.returncode, comptes, resultat.stdout


class Arbitre(unittest.TestCase):
    def test_lignes_info(self):
        sys.path.insert(0, os.path.dirname(MATCH))
        import match
        for ligne, profondeur in INFO_ACCEPTEES:
            with self.subTest(ligne=ligne):
                self.assertEqual(match.check_info(ligne, LEGAUX), profondeur)
        for ligne in INFO_REFUSEES:
            with self.subTest(ligne=ligne), self.assertRaises(match.Failure) as vu:
                match.check_info(ligne, LEGAUX)
            self.assertEqual(vu.exception.kind, "protocol")

    def test_une_partie_propre_passe(self):
        # Full mode: Stockfish's own info lines and ponder moves must pass.
        for options in (HORLOGE, COMPLET + HORLOGE, COMPLET + PAR_COUP):
            with self.subTest(options=options):
                code, comptes, sortie = jouer("", options)
                self.assertEqual(code, 0, sortie)
                self.assertEqual(sum(comptes.values()), 0, sortie)
                self.assertIn("RESULT: passed", sortie)

    def test_chaque_faute_est_vue(self):
        for faute, options, nom in CAS:
            with self.subTest(faute=faute, options=options):
                code, comptes, sortie = jouer(faute, options)
                self.assertEqual(code, 1, sortie)
                attendu = {n: (1 if n == nom else 0) for n in COMPTES}
                self.assertEqual(comptes, attendu, sortie)

    def test_sprt_lit_un_bestmove_aux_blancs_libres(self):
        # The engine-against-engine driver judges other programs: a bestmove
        # with more blanks than needed (one at its end, as Ethereal writes one
        # without a ponder move) is the move, not an illegal one.
        env = dict(os.environ, FAUTE="blancs", FAUTE_STOCKFISH=STOCKFISH)
        resultat = subprocess.run(
            [sys.executable, SPRT, "--a", f"{sys.executable} {FAUTIF} --full-uci",
             "--b", STOCKFISH, "--games", "2", "-j", "2", "--openings", OUVERTURES,
             "--tc", "10+0.1", "--max-plies", "12"],
            capture_output=True, text=True, env=env, timeout=240)
        self.assertEqual(resultat.returncode, 0, resultat.stdout + resultat.stderr)
        self.assertIn("games 2, ", resultat.stdout)
        self.assertNotIn("failures:", resultat.stdout)

    def test_compteurs_de_la_fen(self):
        # The FEN's half-move clock of 99, given as an EPD operation: the first move,
        # neither a capture nor a pawn's (none is possible), draws by the fifty-move rule.
        with tempfile.NamedTemporaryFile("w", suffix=".epd") as fichier:
            fichier.write("# a comment, then a blank line\n\n"
                          "8/8/3k4/8/8/4K3/8/R7 w - - hmvc 99; fmvn 80;\n")
            fichier.flush()
            resultat = lancer(["--mode", "full", "--openings", fichier.name] + HORLOGE,
                              jeux=2)
        self.assertEqual(resultat.returncode, 0, resultat.stdout)
        self.assertEqual(resultat.stdout.count("fifty-move rule, 1 plies"), 2, resultat.stdout)

    def test_ouvertures_refusees(self):
        cas = [
            ("--mode default", "8/8/3k4/8/8/4K3/8/R7 w - - 0 1", "needs --mode full"),
            ("castling without rook", "4k3/8/8/8/8/8/8/4K3 w K - 0 1", "castling right K"),
            ("en passant without pawn", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "en passant square"),
            ("two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "one king"),
            ("pawn on rank 8", "3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", "rank 1 or 8"),
            ("rank of 9 squares", "4k4/8/8/8/8/8/8/4K3 w - - 0 1", "8 squares"),
            ("side not to move in check", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "is in check"),
            ("stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "no legal move"),
            ("fifty moves played", "8/8/3k4/8/8/4K3/8/R7 w - - 100 80", "drawn already"),
            ("no position", "# nothing but a comment", "no position"),
        ]
        for nom, contenu, message in cas:
            with self.subTest(nom=nom), tempfile.NamedTemporaryFile("w", suffix=".epd") as f:
                f.write(contenu + "\n")
                f.flush()
                mode = "default" if nom == "--mode default" else "full"
                resultat = lancer(["--mode", mode, "--openings", f.name] + HORLOGE)
                self.assertEqual(resultat.returncode, 2, resultat.stdout)
                self.assertIn(message, resultat.stdout)
                self.assertNotIn("game ", resultat.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    STOCKFISH = sys.argv.pop(1)
    unittest.main(verbosity=2)
