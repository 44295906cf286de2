#!/usr/bin/env python3
"""A UCI engine that makes one chosen mistake, to prove that tools/matches/match.py sees it.

Stockfish plays underneath; the engine draws "bd" the way Skarvolin does. With
--full-uci it passes Stockfish's "info" lines and ponder move on, as the full mode
does. The environment chooses the mistake: FAUTE (see FAUTES) and FAUTE_COUP, the
number of the "go" at which it happens (3 by default). Without FAUTE it plays cleanly.
"""

import os
import subprocess
import sys
import time

FAUTES = ("illegal", "malforme", "bavard", "position", "deux", "bd", "crash", "stderr",
          "lent", "silence", "sortie", "ponder", "pv", "nps", "blancs")

faute = os.environ.get("FAUTE", "")
coup_fautif = int(os.environ.get("FAUTE_COUP", "3"))
if faute and faute not in FAUTES:
    sys.exit(f"unknown FAUTE {faute!r}")
complet = "--full-uci" in sys.argv[1:]

pair = subprocess.Popen([os.environ.get("FAUTE_STOCKFISH", "/usr/games/stockfish")],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)


def ecrire(texte):
    sys.stdout.write(texte + "\n")
    sys.stdout.flush()


def envoyer(texte):
    pair.stdin.write(texte + "\n")
    pair.stdin.flush()


def lire_jusqua(debut):
    lignes = []
    while True:
        ligne = pair.stdout.readline()
        if not ligne:
            sys.exit(4)
        lignes.append(ligne.rstrip("\n"))
        if ligne.startswith(debut):
            return lignes


def dessin(fen):
    bord = "+-+-+-+-+-+-+-+-+"
    lignes = []
    for rangee in fen.split()[0].split("/"):
        cases = []
        for c in rangee:
            cases.extend(" " * int(c) if c.isdigit() else [c.swapcase()])
        lignes += [bord, "|" + "|".join(cases) + "|"]
    return lignes + [bord]


envoyer("uci")
lire_jusqua("uciok")
envoyer("setoption name Skill Level value 0")
gos = 0
fautif = False  # true from the faulty turn on
for ligne in sys.stdin:
    ligne = ligne.strip()
    fautif = faute != "" and gos + 1 >= coup_fautif
    if ligne == "uci":
        ecrire("id name Fautif")
        ecrire("uciok")
    elif ligne == "isready":
        envoyer("isready")
        lire_jusqua("readyok")
        ecrire("readyok")
    elif ligne == "ucinewgame":
        envoyer(ligne)
    elif ligne.startswith("position "):
        envoyer(ligne)
        if fautif and faute == "position":
            ecrire("Erreur : Deplacement non valide! Pas de piece : e2e4")
    elif ligne == "bd":
        envoyer("d")
        fen = next(l[5:] for l in lire_jusqua("Checkers:") if l.startswith("Fen: "))
        lignes = dessin(fen)
        if fautif and faute == "bd":
            lignes[1], lignes[15] = lignes[15], lignes[1]
        for l in lignes:
            ecrire(l)
    elif ligne.startswith("go"):
        gos += 1
        fautif = faute != "" and gos >= coup_fautif
        if fautif and faute == "crash":
            os._exit(3)
        if fautif and faute == "silence":
            time.sleep(3600)
        envoyer(ligne)
        lignes = lire_jusqua("bestmove")
        mots = lignes[-1].split()
        coup = mots[1]
        if complet:
            for l in lignes[:-1]:
                if l.startswith("info"):
                    ecrire(l)
        # The reverse of a legal move is never legal: its origin square is empty
        # or holds a piece of the side not to move.
        envers = coup[2:4] + coup[0:2]
        if fautif and faute == "pv":
            ecrire(f"info depth 1 seldepth 1 score cp 0 nodes 20 nps 1000 time 1 pv {envers}")
        if fautif and faute == "nps":
            ecrire(f"info depth 1 seldepth 1 score cp 0 nodes 20 nps - time 0 pv {coup}")
        if fautif and faute == "lent":
            # Past the clock, or 250 ms past "go movetime" (above its tolerance).
            time.sleep(0.25 if "movetime" in ligne else 2.5)
        if fautif and faute == "bavard":
            ecrire("je reflechis encore")
        if fautif and faute == "stderr":
            sys.stderr.write("runtime error: a report\n")
            sys.stderr.flush()
        if fautif and faute == "illegal":
            coup = "a1a1"
        if fautif and faute == "ponder":
            # The best move again: its origin square is empty once it is played.
            mots[2:] = ["ponder", coup]
        if fautif and faute == "blancs":
            # Blanks the protocol allows: one more after each word, as some engines write.
            ecrire("bestmove  " + coup + " ")
            continue
        fin = " ".join(mots[2:]) if complet and len(mots) == 4 else ""
        ecrire("bestmove " + (coup + "?" if fautif and faute == "malforme" else coup)
               + (" " + fin if fin else ""))
        if fautif and faute == "deux":
            ecrire("bestmove " + coup)
    elif ligne in ("quit", "q"):
        break
envoyer("quit")
pair.wait()
sys.exit(1 if faute == "sortie" else 0)
