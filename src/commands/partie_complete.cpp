#include "commands/partie_complete.h"

#include <algorithm>

#include "movegen/coups_legaux.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"

namespace {

// Plays the game on from a FEN of the position some plies back, with the moves
// since then played again, so that the game stands low in the per-ply arrays
// with its recent positions still known to the repetition test. debuts[p] is
// where the move played at ply p starts in coups; it is renumbered the same way.
void Reenraciner(TPosition& pos, std::string_view coups, size_t* debuts, bool chess960) {
    const int32_t recul = std::min({pos.DemiCoups, pos.Ply - 1, ReculRacinementMax});
    const int32_t plyRecul = pos.Ply - recul;
    for (int32_t k = 0; k < recul; ++k) AnnulerCoup(pos);
    const TTexteFen fen = EcrireFen(pos);
    ChargerFen(pos, fen.Vue(), chess960);  // a position the game reached: it always loads
    for (int32_t k = 0; k < recul; ++k) debuts[1 + k] = debuts[plyRecul + k];
    for (int32_t k = 0; k < recul; ++k) {
        size_t i = debuts[1 + k];
        TCoupLigne coup;
        CoupLegalDuTexte(pos, MotSuivant(coups, i), coup, chess960);
        JouerCoup(pos, coup.Depart, coup.Arrivee, coup.Promotion);
    }
}

}  // namespace

TRefusPosition PoserPosition(TPosition& pos, std::string_view fen, std::string_view coups,
                             bool chess960) {
    // The position the moves start from.
    if (fen.empty()) {
        PositionInitiale(pos);
    } else if (const std::string_view e = ChargerFen(pos, fen, chess960); !e.empty()) {
        return TRefusPosition{e, fen};
    }
    // The moves, each checked; a long game is moved down the per-ply arrays.
    size_t debuts[NbPlies + 1];
    size_t i = 0;
    for (std::string_view texte = MotSuivant(coups, i); !texte.empty();
         texte = MotSuivant(coups, i)) {
        if (pos.Ply >= PlyRacinement) Reenraciner(pos, coups, debuts, chess960);
        TCoupLigne coup;
        if (!CoupLegalDuTexte(pos, texte, coup, chess960))
            return TRefusPosition{"illegal move", texte};
        debuts[pos.Ply] = static_cast<size_t>(texte.data() - coups.data());
        JouerCoup(pos, coup.Depart, coup.Arrivee, coup.Promotion);
    }
    return {};
}

bool CreerPartieComplete(TPartieComplete& p) {
    p.Position = CreerPosition();
    if (p.Position == nullptr) return false;
    NouvellePartieComplete(p);
    return true;
}

void DetruirePartieComplete(TPartieComplete& p) {
    if (p.Position != nullptr) DetruirePosition(p.Position);
    p.Position = nullptr;
}

void NouvellePartieComplete(TPartieComplete& p) {
    PositionInitiale(*p.Position);
    p.PositionValide = false;
}
