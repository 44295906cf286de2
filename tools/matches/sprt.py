#!/usr/bin/env python3
"""Plays two UCI engines against each other until a sequential probability ratio
test decides, and gives the Elo difference with its error.

Each engine is a command line with options of its own, so that two builds of
Skarvolin, or one build with "Search Classic" on one side, can meet:

    tools/matches/sprt.py --a "build/skarvolin --full-uci" \\
                  --b "build/skarvolin --full-uci" --option-b Search=Classic \\
                  --tc 5+0.05 --elo0 0 --elo1 20

Games start from the openings (an EPD/FEN file, each position played once with
each colour) and run with real clocks as tools/matches/match.py keeps them; a Stockfish
referees the rules (legal moves, mate, stalemate, repetition, fifty moves, dead
material). An illegal move, a time loss, a crash or a missing bestmove loses
the game for that side and is counted apart. The test is the trinomial one: with
the score's mean and variance, the log-likelihood ratio of Elo elo1 against
elo0 (logistic), stopped at the bounds of alpha = beta = 0.05.

Python 3 standard library only; tools/matches/uci.py gives the process, referee and
adjudication parts, tools/matches/match.py the openings and time controls.
"""

import argparse
import collections
import concurrent.futures
import json
import math
import os
import shlex
import sys
import threading
import time

import match
import uci

REPO = match.REPO
DEFAULT_OPENINGS = os.path.join(REPO, "tests", "games", "ouvertures.epd")


def elo_vers_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def score_vers_elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400.0 * math.log10(1.0 / score - 1.0)


def bilan(w, d, l, elo0, elo1):
    """(Elo, its 95% error, LLR) of W/D/L for engine A."""
    n = w + d + l
    if n == 0:
        return 0.0, 0.0, 0.0
    s = (w + d / 2) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    if var <= 0:
        var = 1e-4
    erreur = 1.96 * math.sqrt(var / n)
    elo = score_vers_elo(s)
    marge = (score_vers_elo(s + erreur) - score_vers_elo(s - erreur)) / 2
    s0, s1 = elo_vers_score(elo0), elo_vers_score(elo1)
    llr = n * (s1 - s0) * (2 * s - s0 - s1) / (2 * var)
    return elo, marge, llr


class Moteur:
    """An engine's command and options; with strict, an option it answers (refuses)
    is a failure of the game."""

    def __init__(self, commande, options, nom, strict=False):
        self.commande = shlex.split(commande)
        self.options = options
        self.nom = nom
        self.strict = strict

    def lancer(self):
        p = uci.UciProcess(self.commande, self.nom)
        uci.handshake(p, self.options, strict=self.strict)
        return p


class Partie:
    def __init__(self, numero, fen, a_blanc, controle, args):
        self.numero = numero
        self.fen = fen
        self.a_blanc = a_blanc
        self.controle = controle
        self.args = args
        self.coups = []
        self.resultat = None  # score of A: 1, 0.5, 0
        self.raison = ""
        self.faute = None  # (engine name, kind) of a failure
        self.temps = []  # (side 0 white / 1 black, ms taken) of each move
        self.horloges = None  # both clocks when the game ended

    def jouer(self, a, b):
        arbitre = uci.Referee(self.args.referee, chess960=bool(self.args.chess960))
        procs = []
        try:
            pa, pb = a.lancer(), b.lancer()
            procs = [pa, pb]
            blanc, noir = (pa, pb) if self.a_blanc else (pb, pa)
            for p in procs:
                p.send("ucinewgame")
                uci.sync(p, "answering ucinewgame")
            horloges = [self.controle.base, self.controle.base]
            inc = self.controle.inc
            vus = collections.Counter()
            faits = [0, 0]  # moves played by white, by black
            while True:
                legal, fen, echec = arbitre.examine(self.fen, self.coups)
                trait_blanc = fen.split()[1] == "w"
                fin = uci.adjudicate(legal, fen, echec, vus, len(self.coups), self.args.max_plies)
                if fin is not None:
                    self._fin({"1-0": 1.0, "1/2-1/2": 0.5, "0-1": 0.0}[fin[0]], fin[1])
                    break
                cote = 0 if trait_blanc else 1
                p = blanc if trait_blanc else noir
                try:
                    p.send(uci.position_command(self.fen, self.coups))
                    restants = (self.args.movestogo - faits[cote] % self.args.movestogo
                                if self.args.movestogo else None)
                    ligne, ecoule = uci.think(p, uci.go_clock(horloges, inc, restants),
                                              horloges[cote])
                except uci.Failure as f:
                    self._perdu(p, trait_blanc, f.kind, str(f))
                    break
                # Blanks between the words are free (Ethereal ends a bestmove
                # without a ponder move with one).
                trouve = uci.FULL_BESTMOVE.fullmatch(" ".join(ligne.split()))
                coup = trouve.group(1) if trouve else ligne
                if coup not in legal:
                    self._perdu(p, trait_blanc, "illegal", f"{coup} after {self.coups}")
                    break
                if ecoule > horloges[cote]:
                    self._perdu(p, trait_blanc, "time", f"{ecoule} ms with {horloges[cote]}")
                    break
                horloges[cote] += inc - ecoule
                self.coups.append(coup)
                self.temps.append((cote, ecoule))
                # A control of movestogo moves: its base again once the side has played them.
                faits[cote] += 1
                if self.args.movestogo and faits[cote] % self.args.movestogo == 0:
                    horloges[cote] += self.controle.base
            self.horloges = horloges
        except (uci.Failure, uci.PeerError) as f:
            self.resultat = None
            self.raison = f"set-up failure: {f}"
        finally:
            for p in procs:
                if self.faute is not None or p.proc.poll() is not None:
                    p.kill()
                else:
                    p.quit()
            arbitre.quit()
        return self

    def _fin(self, score_blanc, raison):
        self.resultat = score_blanc if self.a_blanc else 1.0 - score_blanc
        self.raison = raison

    def _perdu(self, p, trait_blanc, genre, message):
        self.faute = (p.name, genre)
        self._fin(0.0 if trait_blanc else 1.0, f"{p.name} {genre}: {message}")


# The clock report's phases: a move's ply counted from the opening position.
PHASES = ((0, 40, "plies 1-40"), (40, 80, "41-80"), (80, 120, "81-120"), (120, 10 ** 9, "121-"))


class Pendule:
    """Each engine's time use over the games: ms a move by phase, ms used a game
    and the clock left at its end."""

    def __init__(self):
        self.phases = {nom: [[0, 0] for _ in PHASES] for nom in "ab"}  # [ms, moves]
        self.utilise = {nom: [] for nom in "ab"}  # ms used, one a game
        self.reste = {nom: [] for nom in "ab"}  # ms left at the end, one a game
        self.base = None

    def ajouter(self, partie):
        if partie.horloges is None:
            return
        controle = partie.controle
        self.base = controle.base
        cote_a = 0 if partie.a_blanc else 1
        utilise = {"a": 0, "b": 0}
        for ply, (cote, ms) in enumerate(partie.temps):
            nom = "a" if cote == cote_a else "b"
            utilise[nom] += ms
            for k, (debut, fin, _) in enumerate(PHASES):
                if debut <= ply < fin:
                    self.phases[nom][k][0] += ms
                    self.phases[nom][k][1] += 1
        for nom, cote in (("a", cote_a), ("b", 1 - cote_a)):
            self.utilise[nom].append(utilise[nom])
            self.reste[nom].append(partie.horloges[cote])

    def rapport(self, noms):
        if not self.utilise["a"]:
            return ""
        lignes = ["clock: ms a move by phase (moves), ms used a game, clock left at the end"]
        for nom in "ab":
            cases = [f"{etiquette} {ms / max(n, 1):.0f} ({n})"
                     for (_, _, etiquette), (ms, n) in zip(PHASES, self.phases[nom])]
            coups = sum(n for _, n in self.phases[nom])
            total = sum(ms for ms, _ in self.phases[nom])
            reste = sorted(self.reste[nom])
            lignes.append(
                f"  {noms[nom]}: {total / max(coups, 1):.0f} ms a move; " + ", ".join(cases)
                + f"; used {sum(self.utilise[nom]) / len(self.utilise[nom]):.0f} ms a game; "
                f"left {sum(reste) / len(reste):.0f} ms on average, median {reste[len(reste) // 2]}")
        return "\n".join(lignes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--a", default=os.path.join(REPO, "build", "skarvolin") + " --full-uci",
                        help="engine under test, a command line")
    parser.add_argument("--b", default=os.path.join(REPO, "build", "skarvolin") + " --full-uci",
                        help="its opponent, a command line")
    parser.add_argument("--option-a", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option-b", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--name-a", default="A")
    parser.add_argument("--name-b", default="B")
    parser.add_argument("--tc", type=match.parse_control, default=match.Control(5000, 50, None),
                        metavar="BASE+INC", help="seconds, e.g. 5+0.05 (default)")
    parser.add_argument("--movestogo", type=int, default=0, metavar="N",
                        help="the base is for N moves, given again after each N moves of a "
                        "side; every go says how many moves are left to the control")
    parser.add_argument("--openings", action="append", metavar="FILE",
                        help="EPD/FEN file; may be repeated (default: tests/games/ouvertures.epd)")
    parser.add_argument("--referee", default=match.DEFAULT_PEER)
    parser.add_argument("--elo0", type=float, default=0.0)
    parser.add_argument("--elo1", type=float, default=20.0)
    parser.add_argument("--alpha", type=float, default=0.05)
    parser.add_argument("--beta", type=float, default=0.05)
    parser.add_argument("--max-games", type=int, default=2000)
    parser.add_argument("--min-games", type=int, default=60,
                        help="no SPRT stop before this many games: a few games all won "
                        "give the variance too little to stand on (default: %(default)s)")
    parser.add_argument("--games", type=int, default=0,
                        help="a fixed number of games, no SPRT stop")
    parser.add_argument("--concurrency", "-j", type=int, default=8)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--chess960", type=int, default=0, metavar="N",
                        help="Chess960 from N start positions drawn at random in place of the "
                        "openings; UCI_Chess960 set on both engines and the referee")
    parser.add_argument("--seed", type=int, default=None, help="seed of the --chess960 draw")
    parser.add_argument("--games-file", metavar="FILE",
                        help="appends each counted game to FILE, one JSON object a line: its "
                        "start (null: the initial position), whether A had white, its moves "
                        "and A's score")
    parser.add_argument("--resume", metavar="W/D/L",
                        help="the W/D/L of a run of the same test stopped before its decision: "
                        "counted first, the games going on from the opening after its last")
    parser.add_argument("--clock", action="store_true",
                        help="report each engine's time use every 20 games and at the end: ms a "
                        "move by phase, ms used a game and the clock left when it ended")
    args = parser.parse_args()

    def options(liste):
        paires = []
        for texte in liste:
            nom, egal, valeur = texte.partition("=")
            if not egal:
                parser.error(f"option {texte!r} is not NAME=VALUE")
            paires.append((nom, valeur))
        return paires

    chess960 = [("UCI_Chess960", "true")] if args.chess960 else []
    a = Moteur(args.a, chess960 + options(args.option_a), args.name_a)
    b = Moteur(args.b, chess960 + options(args.option_b), args.name_b)
    fens = []
    if args.chess960:
        if args.openings:
            parser.error("--chess960 and --openings exclude each other")
        fens, args.seed = match.chess960_starts(args.chess960, args.seed)
        print(f"Chess960: {len(fens)} start positions, seed {args.seed}", flush=True)
    for chemin in [] if args.chess960 else args.openings or [DEFAULT_OPENINGS]:
        fens += match.read_openings(chemin)
    probleme = None if args.chess960 else match.check_openings(args.referee, fens)
    if probleme:
        parser.error(probleme)

    borne_basse = math.log(args.beta / (1 - args.alpha))
    borne_haute = math.log((1 - args.beta) / args.alpha)
    total = args.games or args.max_games
    verrou = threading.Lock()
    compte = {"w": 0, "d": 0, "l": 0, "fautes": {}}
    deja = 0
    if args.resume:
        try:
            compte["w"], compte["d"], compte["l"] = (int(x) for x in args.resume.split("/"))
        except ValueError:
            parser.error(f"--resume {args.resume!r} is not W/D/L")
        deja = compte["w"] + compte["d"] + compte["l"]
    decision = [None]
    pendule = Pendule()
    debut = time.monotonic()
    print(f"{args.name_a}: {args.a} {args.option_a}\n{args.name_b}: {args.b} {args.option_b}\n"
          f"tc {match.format_control(args.tc)}, {len(fens)} openings, both colours, "
          f"{args.concurrency} at a time, "
          + (f"{args.games} games" if args.games else
             f"SPRT elo0 {args.elo0:g} elo1 {args.elo1:g} alpha {args.alpha} beta {args.beta}"),
          flush=True)

    def une(k):
        if decision[0] is not None:
            return None
        partie = Partie(k + 1, fens[(k // 2) % len(fens)], k % 2 == 0, args.tc, args)
        partie.jouer(a, b)
        with verrou:
            if partie.resultat is None:
                print(f"game {partie.numero}: not counted ({partie.raison})", flush=True)
                return partie
            pendule.ajouter(partie)
            cle = "w" if partie.resultat == 1.0 else "d" if partie.resultat == 0.5 else "l"
            compte[cle] += 1
            if partie.faute:
                compte["fautes"][partie.faute] = compte["fautes"].get(partie.faute, 0) + 1
            if args.games_file:
                with open(args.games_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps({"start": partie.fen, "a_white": partie.a_blanc,
                                        "moves": partie.coups, "score": partie.resultat}) + "\n")
            elo, marge, llr = bilan(compte["w"], compte["d"], compte["l"], args.elo0, args.elo1)
            couleur = "white" if partie.a_blanc else "black"
            print(f"game {partie.numero:4d} {args.name_a} {couleur}: {partie.resultat:g} "
                  f"({partie.raison}, {len(partie.coups)} plies)  "
                  f"W/D/L {compte['w']}/{compte['d']}/{compte['l']}  "
                  f"Elo {elo:+.1f} ± {marge:.1f}  LLR {llr:.2f}", flush=True)
            n = compte["w"] + compte["d"] + compte["l"]
            if args.clock and n % 20 == 0:
                print(pendule.rapport({"a": args.name_a, "b": args.name_b}), flush=True)
            if not args.games and decision[0] is None and n >= args.min_games:
                if llr >= borne_haute:
                    decision[0] = "H1 accepted"
                elif llr <= borne_basse:
                    decision[0] = "H0 accepted"
        return partie

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        for f in [pool.submit(une, k) for k in range(deja, total)]:
            f.result()

    w, d, l = compte["w"], compte["d"], compte["l"]
    elo, marge, llr = bilan(w, d, l, args.elo0, args.elo1)
    print(f"\nafter {time.monotonic() - debut:.0f} s: games {w + d + l}, W/D/L {w}/{d}/{l}, "
          f"score {(w + d / 2) / max(1, w + d + l):.3f}, Elo {elo:+.1f} ± {marge:.1f} (95%), "
          f"LLR {llr:.2f} [{borne_basse:.2f}, {borne_haute:.2f}]"
          + ("" if args.games else f", {decision[0] or 'no decision'}"), flush=True)
    for (nom, genre), n in sorted(compte["fautes"].items()):
        print(f"failures: {nom} {genre} {n}", flush=True)
    if args.clock:
        print(pendule.rapport({"a": args.name_a, "b": args.name_b}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
