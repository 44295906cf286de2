#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL to Skarvolin's own games.

  python3 tools/tuning/wdl.py DATA [--play GAMES] [--threads N] [--nodes N] [--seed S]
                              [--nnue FILE] [--build DIR]

With --play, first plays GAMES self-play games with the modern search (build/
skarvolin-parties --modern 1 --wdl 1, a fixed node budget a move, evaluating
with the network the full mode uses by default, or --nnue FILE; --nnue none
plays with the tapered evaluation) into DATA;
without it, reads DATA as that tool wrote it: "FEN;result;score;game", the
result for white, the score the search's for the side to move. A DATA ending in
.bin is read as the network's training records instead (skarvolin-parties --bin
1, tools/nnue/donnees.h: quiet positions only, and no ply, so the ply models are
left out).

The model, for a score s (centipawns, side to move) and the material m on the
board (pawn 1, knight and bishop 3, rook 5, queen 9, both sides: 78 at the
start), with x = m / 78:

  win  = logistic((s - a(x)) / b(x))
  loss = logistic((-s - a(x)) / b(x))
  draw = 1 - win - loss

a and b are polynomials in x of degree 0 to 3 (and, for comparison only, models
that read the game's ply y = min(ply, 200) / 200, which a FEN from an interface
often gives wrong). Each is fitted by maximum likelihood (Newton's method) on
nine games in ten; the held-out tenth gives each model's mean log-loss, and the
best model without the ply is printed as the constants of src/search/chances.cpp,
with a table of predicted against seen results.

Python 3 standard library only.
"""

import argparse
import collections
import math
import os
import struct
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VALEURS = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}
MATERIEL_DEPART = 78
PLY_ECHELLE = 200  # plies, for the ply-based models


def jouer(args):
    commande = [os.path.join(args.build, "skarvolin-parties"), str(args.play), args.data,
                "--threads", str(args.threads), "--depth", "30", "--nodes", str(args.nodes),
                "--seed", str(args.seed), "--modern", "1", "--wdl", "1"]
    if args.nnue != "none":
        commande += ["--nnue", args.nnue]
    print("playing:", " ".join(commande), flush=True)
    subprocess.run(commande, check=True)


def lire(chemin):
    """Cells: (game, score, material, ply) -> [wins, draws, losses] for the side to move."""
    positions = []
    with open(chemin) as f:
        for ligne in f:
            champs = ligne.strip().split(";")
            if len(champs) != 4:
                continue
            fen, resultat, score, partie = champs
            mots = fen.split()
            trait_blanc = mots[1] == "w"
            materiel = sum(VALEURS.get(c.lower(), 0) for c in mots[0])
            ply = 2 * (int(mots[5]) - 1) + (0 if trait_blanc else 1)
            pour_blanc = {"1": 0, "0.5": 1, "0": 2}[resultat]
            issue = pour_blanc if trait_blanc else 2 - pour_blanc
            positions.append((int(partie), int(score), materiel, ply, issue))
    return positions


# The network's record: occupied squares, 16 bytes of piece nibbles, the score
# (side to move), the result for white (0 lost, 1 drawn, 2 won), the side to
# move (0 white), the game's number.
ENREGISTREMENT = struct.Struct("<Q16shbBI")
VALEUR_CODE = [1, 3, 3, 5, 9, 0] * 2  # a nibble's code: colour * 6 + type - 1


def lire_bin(chemin):
    positions = []
    with open(chemin, "rb") as f:
        donnees = f.read()
    donnees = donnees[:len(donnees) - len(donnees) % ENREGISTREMENT.size]
    for occupees, pieces, score, resultat, trait, partie in ENREGISTREMENT.iter_unpack(donnees):
        n = bin(occupees).count("1")
        materiel = sum(VALEUR_CODE[(pieces[i // 2] >> (4 * (i % 2))) & 15] for i in range(n))
        issue = 2 - resultat if trait == 0 else resultat
        positions.append((partie, score, materiel, 0, issue))
    return positions


def phases(m, ply):
    """x for the material, y for the ply."""
    return m / MATERIEL_DEPART, min(ply, PLY_ECHELLE) / PLY_ECHELLE


# Each model: the terms of a and of b (the same for both), from x and y.
MODELES = {
    "constant": lambda x, y: (1.0,),
    "material, degree 1": lambda x, y: (1.0, x),
    "material, degree 2": lambda x, y: (1.0, x, x * x),
    "material, degree 3": lambda x, y: (1.0, x, x * x, x * x * x),
    "ply, degree 2": lambda x, y: (1.0, y, y * y),
    "material and ply, degree 1": lambda x, y: (1.0, x, y),
}
# The ply models are fitted for comparison only: an interface's FEN often gives a
# move number of 1 whatever the game, and the engine's chances must not read it.
SANS_PLY = [nom for nom in MODELES if "ply" not in nom]


def cellules(positions, termes):
    """Positions with the same score and terms counted together: (s, terms, [w, d, l])."""
    comptes = collections.defaultdict(lambda: [0, 0, 0])
    for _, s, m, ply, issue in positions:
        comptes[(s, termes(*phases(m, ply)))][issue] += 1
    return [(s, t, n) for (s, t), n in comptes.items()]


def sigma(z):
    if z >= 0:
        return 1.0 / (1.0 + math.exp(-z))
    e = math.exp(z)
    return e / (1.0 + e)


def nulle(u, v, s):
    """1 - logistic(u) - logistic(v), without the cancellation of large scores."""
    return sigma(-u) - sigma(v) if s >= 0 else sigma(-v) - sigma(u)


def parametres(theta, t):
    k = len(t)
    return (sum(c * f for c, f in zip(theta[:k], t)), sum(c * f for c, f in zip(theta[k:], t)))


def vraisemblance(theta, cells, gradient=False):
    """Log-likelihood (and its gradient): None when the model leaves no room for a draw."""
    total = 0.0
    g = [0.0] * len(theta)
    for s, t, (nw, nd, nl) in cells:
        a, b = parametres(theta, t)
        if b <= 1.0:
            return None
        u, v = (s - a) / b, (-s - a) / b
        pw, pl = sigma(u), sigma(v)
        pd = nulle(u, v, s)
        if pd <= 0.0 or pw <= 0.0 or pl <= 0.0:
            return None
        total += nw * math.log(pw) + nd * math.log(pd) + nl * math.log(pl)
        if not gradient:
            continue
        # d log p / du and / dv for each outcome, then u and v against a and b.
        dw_u, dl_v = 1.0 - pw, 1.0 - pl
        dd_u, dd_v = -pw * (1.0 - pw) / pd, -pl * (1.0 - pl) / pd
        d_u = nw * dw_u + nd * dd_u
        d_v = nl * dl_v + nd * dd_v
        d_a = -(d_u + d_v) / b
        d_b = -(d_u * u + d_v * v) / b
        k = len(t)
        for i, f in enumerate(t):
            g[i] += d_a * f
            g[k + i] += d_b * f
    return (total, g) if gradient else total


def ajuster(cells):
    """Newton's method on the log-likelihood, the Hessian by differences of the gradient."""
    k = len(cells[0][1])
    theta = [0.0] * (2 * k)
    theta[0], theta[k] = 150.0, 100.0  # a and b at a draw-ish start
    courant, g = vraisemblance(theta, cells, True)
    n = len(theta)
    for _ in range(60):
        h = [[0.0] * n for _ in range(n)]
        for j in range(n):
            pas = 1e-4 * max(1.0, abs(theta[j]))
            t = list(theta)
            t[j] += pas
            r = vraisemblance(t, cells, True)
            if r is None:
                t[j] -= 2 * pas
                r = vraisemblance(t, cells, True)
                pas = -pas
            for i in range(n):
                h[i][j] = (r[1][i] - g[i]) / pas
        h = [[(h[i][j] + h[j][i]) / 2 for j in range(n)] for i in range(n)]
        # Levenberg's damping until the step climbs.
        amorti = 0.0
        for _ in range(40):
            m = [[-h[i][j] + (amorti * max(1.0, abs(h[i][i])) if i == j else 0.0)
                  for j in range(n)] for i in range(n)]
            pas = resoudre(m, g)
            essai = [t + p for t, p in zip(theta, pas)] if pas else None
            r = vraisemblance(essai, cells, True) if essai else None
            if r is not None and r[0] >= courant:
                break
            amorti = amorti * 10 if amorti else 1e-6
        else:
            break
        gain = r[0] - courant
        theta, courant, g = essai, r[0], r[1]
        if gain < 1e-7 * abs(courant):
            break
    return theta, courant


def resoudre(m, v):
    """m x = v by Gauss-Jordan with partial pivoting; None when singular."""
    n = len(v)
    a = [list(m[i]) + [v[i]] for i in range(n)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        if abs(a[p][c]) < 1e-300:
            return None
        a[c], a[p] = a[p], a[c]
        for r in range(n):
            if r != c:
                f = a[r][c] / a[c][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [a[i][n] / a[i][i] for i in range(n)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("data")
    parser.add_argument("--play", type=int, default=0, metavar="GAMES",
                        help="play so many games into DATA first")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--nodes", type=int, default=20000)
    parser.add_argument("--nnue", default="<embedded>",
                        help="the network the games are played with; none: the tapered evaluation")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    args = parser.parse_args()
    if args.play:
        jouer(args)

    binaire = args.data.endswith(".bin")
    positions = lire_bin(args.data) if binaire else lire(args.data)
    parties = {p[0] for p in positions}
    appris = [p for p in positions if p[0] % 10 != 0]
    gardes = [p for p in positions if p[0] % 10 == 0]
    issues = collections.Counter(p[4] for p in positions)
    print(f"{len(parties)} games, {len(positions)} positions (wins/draws/losses for the side to "
          f"move {issues[0]}/{issues[1]}/{issues[2]}); {len(gardes)} held out (every tenth game)")

    resultats = []
    for nom, termes in MODELES.items():
        if binaire and nom not in SANS_PLY:
            continue
        theta, ll = ajuster(cellules(appris, termes))
        perte = -vraisemblance(theta, cellules(gardes, termes)) / len(gardes)
        resultats.append((perte, nom, theta))
        k = len(theta) // 2
        print(f"  {nom:27} training log-loss {-ll / len(appris):.5f}, held out {perte:.5f}; "
              f"a {fmt(theta[:k])}, b {fmt(theta[k:])}", flush=True)
    perte, nom, theta = min(r for r in resultats if r[1] in SANS_PLY)
    termes = MODELES[nom]
    k = len(theta) // 2
    print(f"\nkept: {nom} (held-out log-loss {perte:.5f}), x = material / {MATERIEL_DEPART}, "
          f"y = min(ply, {PLY_ECHELLE}) / {PLY_ECHELLE}, terms {NOMS_TERMES[nom]}")
    print(f"constants: a {fmt(theta[:k])}, b {fmt(theta[k:])}")
    bords = [parametres(theta, termes(m / MATERIEL_DEPART, 0)) for m in range(MATERIEL_DEPART + 1)]
    print("a from {:.1f} to {:.1f}, b from {:.1f} to {:.1f} over the material 0..{}".format(
        min(a for a, _ in bords), max(a for a, _ in bords), min(b for _, b in bords),
        max(b for _, b in bords), MATERIEL_DEPART))

    # Predicted against seen, by score, on the held-out games.
    print("\nheld out: score      positions  seen W/D/L per mille   model W/D/L")
    bornes = [-10000, -400, -200, -100, -50, -20, 20, 50, 100, 200, 400, 10000]
    for bas, haut in zip(bornes, bornes[1:]):
        choisis = [p for p in gardes if bas <= p[1] < haut]
        if not choisis:
            continue
        vu = collections.Counter(p[4] for p in choisis)
        modele = [0.0, 0.0, 0.0]
        for _, s, m, ply, _ in choisis:
            pa, pb = parametres(theta, termes(*phases(m, ply)))
            pw, pl = sigma((s - pa) / pb), sigma((-s - pa) / pb)
            modele = [modele[0] + pw, modele[1] + 1 - pw - pl, modele[2] + pl]
        n = len(choisis)
        print(f"  [{bas:6}, {haut:6})  {n:9}   {1000 * vu[0] // n:4} {1000 * vu[1] // n:4} "
              f"{1000 * vu[2] // n:4}        {round(1000 * modele[0] / n):4} "
              f"{round(1000 * modele[1] / n):4} {round(1000 * modele[2] / n):4}")


NOMS_TERMES = {
    "constant": "1", "material, degree 1": "1 x", "material, degree 2": "1 x x^2",
    "material, degree 3": "1 x x^2 x^3", "ply, degree 2": "1 y y^2",
    "material and ply, degree 1": "1 x y",
}


def fmt(valeurs):
    return "[" + ", ".join(f"{v:.2f}" for v in valeurs) + "]"


if __name__ == "__main__":
    sys.exit(main())
