// skarvolin-perft DEPTH [FEN]: counts the leaves of the legal-move tree, built
// from the engine's own move generation, making and taking back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arbre.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "skarvolin-perft: %s\nusage: skarvolin-perft DEPTH [FEN]\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("a depth is needed");
    char* fin = nullptr;
    const long profondeur = std::strtol(argv[1], &fin, 10);
    if (fin == argv[1] || *fin != 0 || profondeur < 1 || profondeur > 30)
        return Usage("the depth must be a whole number from 1 to 30");

    TPosition* pos = CreerPosition();
    PositionInitiale(*pos);
    if (argc > 2) {
        std::string fen;
        for (int i = 2; i < argc; ++i) fen += std::string(i > 2 ? " " : "") + argv[i];
        const std::string erreur(ChargerFen(*pos, fen));
        if (!erreur.empty()) {
            DetruirePosition(pos);
            return Usage(("bad FEN: " + erreur).c_str());
        }
    }

    const auto debut = std::chrono::steady_clock::now();
    uint64_t total = 0;
    GenererCoups(*pos);
    const TListeCoups& racine = pos->ListeCoups[pos->Ply];
    for (int32_t i = 1; i <= racine.NbCoups; ++i) {
        const TEntreeCoup& e = racine.Coups[i];
        const int32_t depart = pos->Pieces[e.Piece].Emplacement;
        const TTexteCoup texte = TexteCoup(*pos, depart, e.Arrivee, e.Promotion);
        uint64_t n = 1;
        if (profondeur > 1) {
            JouerCoup(*pos, depart, e.Arrivee, e.Promotion);
            n = Perft(*pos, static_cast<int32_t>(profondeur - 1));
            AnnulerCoup(*pos);
        }
        std::printf("%s %llu\n", texte.Car, static_cast<unsigned long long>(n));
        total += n;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - debut)
                        .count();
    const unsigned long long nps =
        ms > 0 ? total * 1000ull / static_cast<unsigned long long>(ms) : 0;
    std::printf("nodes %llu time %lld ms nps %llu\n", static_cast<unsigned long long>(total),
                static_cast<long long>(ms), nps);
    DetruirePosition(pos);
    return 0;
}
