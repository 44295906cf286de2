#include "regles.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/partie_complete.h"
#include "position/position.h"

namespace {

// Games longer than this are refused: far past any real game, and it bounds the
// work one request asks for.
constexpr int MaximumCoups = 2000;

// One position for every check; the mutex makes the checks take turns.
struct TVerificateur {
    std::mutex verrou;
    std::unique_ptr<TPosition, void (*)(TPosition*)> position{CreerPosition(), DetruirePosition};
};

TVerificateur& Verificateur() {
    static TVerificateur v;
    return v;
}

}  // namespace

int MaximumCoupsPartie() {
    return MaximumCoups;
}

std::string VerifierPartie(const std::string& fen, const std::vector<std::string>& coups,
                           bool chess960) {
    if (coups.size() > static_cast<size_t>(MaximumCoupsPartie()))
        return "The game is too long: at most " + std::to_string(MaximumCoupsPartie()) +
               " moves from its starting position";
    std::string texte;
    for (const std::string& coup : coups) {
        // A move is one word: a blank inside would split it into two.
        if (coup.find_first_of(" \t") != std::string::npos)
            return "Illegal move " + coup.substr(0, 8);
        texte += coup;
        texte += ' ';
    }
    TVerificateur& v = Verificateur();
    std::lock_guard<std::mutex> garde(v.verrou);
    // The same set-up as the engine's "position" command: the same rules.
    const TRefusPosition refus = PoserPosition(*v.position, fen, texte, chess960);
    if (refus.Raison.empty()) return "";
    if (refus.Jeton.data() == fen.data()) return "Bad FEN: " + std::string(refus.Raison);
    // The refused move's rank: the words of the text before it.
    const auto debut = static_cast<size_t>(refus.Jeton.data() - texte.data());
    const size_t rang = static_cast<size_t>(std::count(texte.begin(), texte.begin() + debut, ' '));
    return "Illegal move " + std::string(refus.Jeton.substr(0, 8)) + " (half-move " +
           std::to_string(rang + 1) + " of the game)";
}
