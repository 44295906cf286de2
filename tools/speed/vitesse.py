#!/usr/bin/env python3
"""Skarvolin's speed beside Stockfish's, measured in the same run.

Runs, interleaved and repeated, the bench (skarvolin-bench at its default depth
against Stockfish searching the same positions, Threads 1) and perft 6 from the
start (skarvolin-perft against Stockfish's bulk-counted `go perft 6`, its
start-up left out), and prints each run's raw figures, then the medians and
their ratios. With --modern it also searches the same positions with the full
mode's modern search (`--full-uci`, Threads 1, its default evaluation: the
network) for the same time a position as Stockfish, interleaved, and prints its
nodes per second beside Stockfish's. Also times the engine's start-up to `uciok`
and its peak memory over a short game session.

    python3 tools/speed/vitesse.py                       # 5 rounds, build/ against /usr/games/stockfish
    python3 tools/speed/vitesse.py --rounds 9 --build build-pgo
    python3 tools/speed/vitesse.py --reference /tmp/old-build   # also an older build, interleaved
    python3 tools/speed/vitesse.py --modern --movetime 3000      # the network's nps against Stockfish's
    python3 tools/speed/vitesse.py --modern --eval-file NET.nnue # the same with another network
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "matches"))
import uci  # noqa: E402  (the project's one UCI client)


def lancer(commande):
    return subprocess.run(commande, capture_output=True, text=True, check=True).stdout


def bench_skarvolin(construction):
    sortie = lancer([os.path.join(construction, "skarvolin-bench")])
    m = re.search(r"^nodes (\d+) time (\d+) ms nps (\d+)", sortie, re.M)
    return int(m.group(1)), int(m.group(2))


def perft_skarvolin(construction):
    sortie = lancer([os.path.join(construction, "skarvolin-perft"), "6"])
    m = re.search(r"^nodes (\d+) time (\d+) ms", sortie, re.M)
    return int(m.group(1)), int(m.group(2))


class MoteurUci(uci.Engine):
    """One UCI engine (Stockfish, or Skarvolin's full mode), Threads 1."""

    def __init__(self, commande, options=()):
        super().__init__(commande, options=[("Threads", 1)] + list(options))

    def bench(self, positions, movetime):
        """Nodes and milliseconds over the positions, each searched movetime ms."""
        noeuds = millisecondes = 0
        for position in positions:
            self.send("ucinewgame")
            self.send(position)
            self.ready()
            self.send(f"go movetime {movetime}")
            dernier = None
            for ligne in self.until("bestmove"):
                if " nodes " in ligne and " time " in ligne:
                    dernier = ligne
            noeuds += int(re.search(r" nodes (\d+)", dernier).group(1))
            millisecondes += int(re.search(r" time (\d+)", dernier).group(1))
        return noeuds, millisecondes

    def perft(self, profondeur):
        self.send("position startpos")
        self.ready()
        debut = time.perf_counter()
        self.send(f"go perft {profondeur}")
        lignes = self.until("Nodes searched")
        duree = (time.perf_counter() - debut) * 1000
        return int(lignes[-1].split(":")[1]), round(duree)


def demarrage_et_memoire(construction):
    """Milliseconds from start to uciok, and peak resident memory in MiB of a
    session that starts a game and searches one move."""
    moteur = os.path.join(construction, "skarvolin")
    duree = []
    for _ in range(21):
        debut = time.monotonic()
        p = uci.UciProcess([moteur], "skarvolin")
        p.send("uci")
        while True:
            arrivee, ligne = p.read(debut + uci.GRACE_REPLY, "waiting for uciok")
            if ligne.startswith("uciok"):
                break
        duree.append((arrivee - debut) * 1000)
        p.quit()
    session = "uci\nucinewgame\nposition startpos moves e2e4\ngo wtime 3000 btime 3000\nquit\n"
    r = subprocess.run(["/usr/bin/time", "-f", "%M", moteur], input=session, text=True,
                       capture_output=True, check=True)
    kib = int(r.stderr.strip().splitlines()[-1])
    return statistics.median(duree), kib / 1024


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--build", default="build", help="build tree of the engine (default build)")
    a.add_argument("--reference", help="an older build tree, measured interleaved as well")
    a.add_argument("--stockfish", default="/usr/games/stockfish")
    a.add_argument("--rounds", type=int, default=5)
    a.add_argument("--movetime", type=int, default=1000,
                   help="Stockfish's time per bench position in ms (default 1000)")
    a.add_argument("--modern", action="store_true",
                   help="also the full mode's modern search, the same time a position")
    a.add_argument("--eval-file", help="the network file the modern search loads (EvalFile)")
    args = a.parse_args()

    positions = [l for l in lancer([os.path.join(args.build, "skarvolin-bench"), "positions"])
                 .splitlines() if l.strip()]
    constructions = {"skarvolin": args.build}
    if args.reference:
        constructions["reference"] = args.reference
    sf = MoteurUci([args.stockfish])
    reseau = [("EvalFile", os.path.abspath(args.eval_file))] if args.eval_file else []
    moderne = (MoteurUci([os.path.join(args.build, "skarvolin"), "--full-uci"], reseau)
               if args.modern else None)
    nps_moderne = {"modern": [], "stockfish": []}
    nps = {nom: [] for nom in list(constructions) + ["stockfish"]}
    perft = {nom: [] for nom in list(constructions) + ["stockfish"]}
    for tour in range(1, args.rounds + 1):
        for nom, construction in constructions.items():
            n, ms = bench_skarvolin(construction)
            nps[nom].append(n * 1000 / ms)
            print(f"round {tour} {nom:9} bench nodes {n} time {ms} ms nps {n * 1000 // ms}")
        n, ms = sf.bench(positions, args.movetime)
        nps["stockfish"].append(n * 1000 / ms)
        print(f"round {tour} stockfish bench nodes {n} time {ms} ms nps {n * 1000 // ms}")
        if moderne:
            nps_moderne["stockfish"].append(n * 1000 / ms)
            n, ms = moderne.bench(positions, args.movetime)
            nps_moderne["modern"].append(n * 1000 / ms)
            print(f"round {tour} modern    search nodes {n} time {ms} ms nps {n * 1000 // ms}")
        for nom, construction in constructions.items():
            n, ms = perft_skarvolin(construction)
            perft[nom].append(ms)
            print(f"round {tour} {nom:9} perft 6 nodes {n} time {ms} ms")
        n, ms = sf.perft(6)
        perft["stockfish"].append(ms)
        print(f"round {tour} stockfish perft 6 nodes {n} time {ms} ms")
        sys.stdout.flush()
    sf.quit()
    if moderne:
        moderne.quit()

    print("medians:")
    mediane = {nom: statistics.median(v) for nom, v in nps.items()}
    temps = {nom: statistics.median(v) for nom, v in perft.items()}
    for nom in constructions:
        print(f"  {nom:9} bench nps {mediane[nom]:.0f}, {mediane[nom] / mediane['stockfish']:.2f}"
              f" times stockfish's {mediane['stockfish']:.0f}")
        print(f"  {nom:9} perft 6 {temps[nom]:.0f} ms, {temps[nom] / temps['stockfish']:.2f}"
              f" times stockfish's {temps['stockfish']:.0f} ms")
        ms, mib = demarrage_et_memoire(constructions[nom])
        print(f"  {nom:9} start-up to uciok {ms:.1f} ms, peak memory {mib:.1f} MiB")
    if moderne:
        m, r = (statistics.median(nps_moderne[k]) for k in ("modern", "stockfish"))
        print(f"  modern search nps {m:.0f} ({args.movetime} ms a position), {m / r:.2f} times"
              f" stockfish's {r:.0f}")


if __name__ == "__main__":
    main()
