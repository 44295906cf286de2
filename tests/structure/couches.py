#!/usr/bin/env python3
"""The shape of the source tree: includes go one way, no header says "using
namespace".

couches.py SOURCE_DIR...  checks every .h and .cpp under each directory and
prints each fault; the exit code is 1 when there is one.

The layers of src/, from the top: front, commands, search, eval and movegen
(side by side), position, platform. A file may include its own layer and those
below it. Inside search/, the shared files include neither search; inside eval/
and search/, classic/ and modern/ never include each other. Among the files of
src/ no include leads back to the file it starts from."""

import os
import re
import sys

COUCHES = {"platform": 0, "position": 1, "movegen": 2, "eval": 2, "search": 3, "commands": 4,
           "front": 5}
INCLUSION = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
USING = re.compile(r"^\s*using\s+namespace\b", re.M)


def sans_commentaires(texte):
    texte = re.sub(r"/\*.*?\*/", "", texte, flags=re.S)
    return re.sub(r"//[^\n]*", "", texte)


def couche(chemin):
    """The layer of a path relative to src/, None outside them."""
    return COUCHES.get(chemin.split("/")[0])


def partie(chemin):
    """Which search or evaluation a path of search/ or eval/ belongs to: classic,
    modern, another folder, or "" for the shared files."""
    morceaux = chemin.split("/")
    if morceaux[0] not in ("search", "eval") or len(morceaux) < 3:
        return ""
    return morceaux[1]


def fautes_inclusion(depuis, vers):
    """What is wrong with the file depuis including vers (both relative to src/)."""
    if couche(depuis) is None or couche(vers) is None:
        return None
    if couche(vers) > couche(depuis):
        return "includes a layer above it"
    if couche(vers) == couche(depuis) and depuis.split("/")[0] == vers.split("/")[0]:
        a, b = partie(depuis), partie(vers)
        if a == "" and b != "":
            return "a shared file includes one of " + depuis.split("/")[0] + "/" + b + "/"
        if a != "" and b != "" and a != b:
            return depuis.split("/")[0] + "/" + a + "/ includes " + b + "/"
    return None


def cercle(graphe):
    """One include circle of the graph as a list of files, or None."""
    etat = {}
    for depart in sorted(graphe):
        if depart in etat:
            continue
        pile = [(depart, iter(sorted(graphe[depart])))]
        chemin = [depart]
        etat[depart] = 1
        while pile:
            noeud, suivants = pile[-1]
            for s in suivants:
                if s not in graphe:
                    continue
                if etat.get(s) == 1:
                    return chemin[chemin.index(s):] + [s]
                if s not in etat:
                    etat[s] = 1
                    chemin.append(s)
                    pile.append((s, iter(sorted(graphe[s]))))
                    break
            else:
                etat[noeud] = 2
                chemin.pop()
                pile.pop()
    return None


def verifier(racines):
    fautes = []
    for racine in racines:
        graphe = {}
        est_src = os.path.basename(os.path.normpath(racine)) == "src"
        for dossier, _, fichiers in os.walk(racine):
            for nom in fichiers:
                if not nom.endswith((".h", ".cpp")):
                    continue
                plein = os.path.join(dossier, nom)
                relatif = os.path.relpath(plein, racine).replace(os.sep, "/")
                with open(plein, encoding="utf-8", errors="replace") as f:
                    texte = sans_commentaires(f.read())
                if nom.endswith(".h") and USING.search(texte):
                    fautes.append(f"{plein}: a header says 'using namespace'")
                inclus = INCLUSION.findall(texte)
                graphe[relatif] = set(inclus)
                if est_src:
                    for v in inclus:
                        faute = fautes_inclusion(relatif, v)
                        if faute:
                            fautes.append(f"{plein}: includes {v}: {faute}")
        if est_src:
            boucle = cercle(graphe)
            if boucle:
                fautes.append(f"{racine}: include circle: " + " -> ".join(boucle))
    return fautes


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    fautes = verifier(sys.argv[1:])
    for f in fautes:
        print(f)
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main())
