#!/usr/bin/env python3
"""The tree check (couches.py) on small made-up trees: each fault it must find
is found, and a sound tree passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couches  # noqa: E402


def arbre(fichiers):
    """A temporary src/ holding the files {path: text}; returns its path."""
    racine = os.path.join(tempfile.mkdtemp(), "src")
    for chemin, texte in fichiers.items():
        plein = os.path.join(racine, chemin)
        os.makedirs(os.path.dirname(plein), exist_ok=True)
        with open(plein, "w") as f:
            f.write(texte)
    return racine


SAIN = {
    "platform/plateforme.h": "#pragma once\n",
    "position/position.h": '#include "platform/plateforme.h"\n',
    "movegen/generation.h": '#include "position/position.h"\n',
    "eval/classic/evaluation.h": '#include "movegen/generation.h"\n',
    "search/canal.h": '#include "position/position.h"\n',
    "search/classic/recherche.h": '#include "search/canal.h"\n#include "eval/classic/evaluation.h"\n',
    "search/modern/recherche.cpp": ('#include "search/canal.h"\n'
                                    "// using namespace in a comment is no fault\n"
                                    "using namespace std;\n"),
    "commands/go.h": '#include "search/classic/recherche.h"\n',
    "front/main.cpp": '#include "commands/go.h"\n#include <vector>\n',
}


class Couches(unittest.TestCase):
    def test_un_arbre_sain_passe(self):
        self.assertEqual(couches.verifier([arbre(SAIN)]), [])

    def test_chaque_faute_est_trouvee(self):
        cas = [
            ("position/position.h", '#include "search/canal.h"\n', "a layer above it"),
            ("search/canal.h", '#include "search/classic/recherche.h"\n',
             "a shared file includes one of search/classic/"),
            ("search/modern/recherche.cpp", '#include "search/classic/recherche.h"\n',
             "search/modern/ includes classic/"),
            ("movegen/generation.h", '#include "commands/go.h"\n', "a layer above it"),
            ("search/classic/recherche.h", "#pragma once\n  using  namespace std;\n",
             "a header says 'using namespace'"),
            ("platform/plateforme.h", '#include "platform/autre.h"\n', "include circle"),
        ]
        for chemin, texte, attendu in cas:
            with self.subTest(chemin=chemin, attendu=attendu):
                fichiers = dict(SAIN)
                fichiers[chemin] = texte
                if attendu == "include circle":
                    fichiers["platform/autre.h"] = '#include "platform/plateforme.h"\n'
                fautes = couches.verifier([arbre(fichiers)])
                self.assertTrue(any(attendu in f for f in fautes), fautes)

    def test_le_programme_rend_1_sur_une_faute(self):
        fichiers = dict(SAIN)
        fichiers["position/position.h"] = '#include "front/main.cpp"\n'
        sys.argv = ["couches.py", arbre(fichiers)]
        self.assertEqual(couches.main(), 1)
        sys.argv = ["couches.py", arbre(SAIN)]
        self.assertEqual(couches.main(), 0)


if __name__ == "__main__":
    unittest.main()
