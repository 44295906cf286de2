#!/usr/bin/env python3
"""Nodes per second of the full mode's modern search by thread count.

Runs, interleaved and repeated, `go movetime T` from a few positions with each
thread count (a fresh engine per run, ucinewgame before each position), and
prints each run's nps and the processor time the engine had (on a busy machine
the threads get fewer cores than they are), then the median of each count and
its ratio to the first count's.

    python3 tools/speed/fils.py                          # 3 rounds of 1, 4 and 8 threads, 5 s a position
    python3 tools/speed/fils.py --threads 1 2 4 --movetime 2000 --rounds 5
"""

import argparse
import os
import resource
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "matches"))
import uci  # noqa: E402  (the project's one UCI client)

POSITIONS = [
    "startpos",
    "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "fen 2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/R4RK1 w - - 0 14",
]


def mesurer(moteur, fils, movetime, hash_mo):
    """The nodes and the time of the last report of each position, summed, and
    the engine's processor seconds."""
    avant = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = uci.Engine([moteur, "--full-uci"], "skarvolin",
                   [("Hash", hash_mo), ("Threads", fils)])
    noeuds = temps = 0
    for position in POSITIONS:
        p.send("ucinewgame")
        p.send("position " + position)
        p.ready()
        p.send(f"go movetime {movetime}")
        lignes = p.until("bestmove")
        mots = lignes[-2].split()
        noeuds += int(mots[mots.index("nodes") + 1])
        temps += int(mots[mots.index("time") + 1])
    p.quit()
    apres = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = apres.ru_utime + apres.ru_stime - avant.ru_utime - avant.ru_stime
    return noeuds, temps, cpu


def main():
    racine = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(racine, "build", "skarvolin"))
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 4, 8])
    parser.add_argument("--movetime", type=int, default=5000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--hash", type=int, default=256)
    args = parser.parse_args()
    nps = {n: [] for n in args.threads}
    for tour in range(args.rounds):
        for n in args.threads:
            noeuds, temps, cpu = mesurer(args.engine, n, args.movetime, args.hash)
            nps[n].append(noeuds * 1000 // max(temps, 1))
            print(f"round {tour + 1} threads {n}: nodes {noeuds} time {temps} ms "
                  f"nps {nps[n][-1]} cpu {cpu:.1f} s ({cpu * 1000 / max(temps, 1):.1f} cores)",
                  flush=True)
    base = statistics.median(nps[args.threads[0]])
    for n in args.threads:
        m = statistics.median(nps[n])
        print(f"threads {n}: median nps {m:.0f}, {m / base:.2f} x threads {args.threads[0]}")


if __name__ == "__main__":
    main()
