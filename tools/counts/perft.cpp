// skarvolin-perft DEPTH [FEN]: counts the leaves of the legal-move tree, built
// from the engine's own move generation, making and taking back. Chess960
// positions read in Shredder-FEN or X-FEN; castling is printed as the king taking
// its rook (e1h1) for a Chess960 position or a Shredder-FEN, else as e1g1.
#include <algorithm>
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

// Whether the castling field (the third) names a rook's file: Shredder-FEN.
bool ShredderFen(const std::string& fen) {
    size_t i = 0;
    for (int champ = 0; champ < 2; ++champ) {
        i = fen.find(' ', fen.find_first_not_of(' ', i));
        if (i == std::string::npos) return false;
    }
    const size_t debut = fen.find_first_not_of(' ', i);
    if (debut == std::string::npos) return false;
    const size_t fin = std::min(fen.find(' ', debut), fen.size());
    for (size_t k = debut; k < fin; ++k) {
        const char c = static_cast<char>(fen[k] | 0x20);
        if (c >= 'a' && c <= 'h') return true;
    }
    return false;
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
    bool chess960 = false;  // castling written as the king taking its rook
    if (argc > 2) {
        std::string fen;
        for (int i = 2; i < argc; ++i) fen += std::string(i > 2 ? " " : "") + argv[i];
        // Chess960 rights in either notation; a standard FEN whose rights do not
        // read so (a right whose rook has gone) reads as it always has.
        const std::string erreur(ChargerFen(*pos, fen, true));
        if (!erreur.empty() && !ChargerFen(*pos, fen).empty()) {
            DetruirePosition(pos);
            return Usage(("bad FEN: " + erreur).c_str());
        }
        chess960 = pos->RoqueSurTour != 0 || ShredderFen(fen);
    }

    const auto debut = std::chrono::steady_clock::now();
    uint64_t total = 0;
    GenererCoups(*pos);
    const TListeCoups& racine = pos->ListeCoups[pos->Ply];
    for (int32_t i = 1; i <= racine.NbCoups; ++i) {
        const TEntreeCoup& e = racine.Coups[i];
        const int32_t depart = pos->Pieces[e.Piece].Emplacement;
        const TTexteCoup texte = TexteCoupUci(*pos, depart, e.Arrivee, e.Promotion, chess960);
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
