#include "regles.h"

#include <memory>
#include <mutex>

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/moteur.h"
#include "position/notation.h"

// The FEN loader: in the position layer once the engine has its full-UCI mode,
// among the tools before. Either way, the empty text when the position is set up.
#if __has_include("position/fen.h")
#include "position/fen.h"

namespace {
std::string LireFen(TSkarvolin& m, std::string_view fen) {
    return std::string(ChargerFen(m, fen));
}
}  // namespace
#else
#include "fen.h"

namespace {
std::string LireFen(TSkarvolin& m, std::string_view fen) {
    std::string erreur;
    return ChargerFen(m, fen, erreur) ? "" : erreur;
}
}  // namespace
#endif

namespace {

constexpr const char* FenDepart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One engine object for every check: calloc leaves its tables untouched, so it
// costs a few megabytes; the mutex makes the checks take turns.
struct TVerificateur {
    std::mutex verrou;
    std::unique_ptr<TSkarvolin, void (*)(TSkarvolin*)> moteur{CreerSkarvolin(), DetruireSkarvolin};
};

TVerificateur& Verificateur() {
    static TVerificateur v;
    return v;
}

}  // namespace

int MaximumCoupsPartie() {
    return PlyMaximum - 1;
}

std::string VerifierPartie(const std::string& fen, const std::vector<std::string>& coups) {
    if (coups.size() > static_cast<size_t>(MaximumCoupsPartie()))
        return "The game is too long: at most " + std::to_string(MaximumCoupsPartie()) +
               " moves from its starting position";
    TVerificateur& v = Verificateur();
    std::lock_guard<std::mutex> garde(v.verrou);
    TSkarvolin& m = *v.moteur;
    const std::string erreur = LireFen(m, fen.empty() ? FenDepart : fen);
    if (!erreur.empty()) return "Bad FEN: " + erreur;
    for (size_t n = 0; n < coups.size(); ++n) {
        GenererCoups(m);
        const TListeCoups& liste = m.ListeCoups[m.Ply];
        bool joue = false;
        for (int32_t i = 1; i <= liste.NbCoups && !joue; ++i) {
            const TEntreeCoup& e = liste.Coups[i];
            const int32_t depart = m.Pieces[e.Piece].Emplacement;
            if (TexteCoup(m, depart, e.Arrivee, e.Promotion).Vue() != coups[n]) continue;
            JouerCoup(m, depart, e.Arrivee, e.Promotion);
            joue = true;
        }
        if (!joue)
            return "Illegal move " + coups[n].substr(0, 8) + " (half-move " +
                   std::to_string(n + 1) + " of the game)";
    }
    return "";
}
