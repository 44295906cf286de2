#include "commands/partie_complete.h"

#include <algorithm>

#include "movegen/coups_legaux.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/reflechir.h"

namespace {

inline constexpr int32_t PartsHorlogeMax = 50;  // movestogo beyond this counts as this

int32_t Borne32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Plays the game on from a FEN of the position some plies back, with the moves
// since then played again, so that the game stands low in the per-ply arrays
// with its recent positions still known to the repetition test. debuts[p] is
// where the move played at ply p starts in coups; it is renumbered the same way.
void Reenraciner(TSkarvolin& m, std::string_view coups, size_t* debuts) {
    const int32_t recul = std::min({m.DemiCoups, m.Ply - 1, ReculRacinementMax});
    const int32_t plyRecul = m.Ply - recul;
    for (int32_t k = 0; k < recul; ++k) AnnulerCoup(m);
    const TTexteFen fen = EcrireFen(m);
    ChargerFen(m, fen.Vue());  // a position the game reached: it always loads
    for (int32_t k = 0; k < recul; ++k) debuts[1 + k] = debuts[plyRecul + k];
    for (int32_t k = 0; k < recul; ++k) {
        size_t i = debuts[1 + k];
        TCoupLigne coup;
        CoupLegalDuTexte(m, MotSuivant(coups, i), coup);
        JouerCoup(m, coup.Depart, coup.Arrivee, coup.Promotion);
    }
}

}  // namespace

TRefusPosition PoserPosition(TSkarvolin& m, std::string_view fen, std::string_view coups) {
    // The position the moves start from.
    if (fen.empty()) {
        PositionInitiale(m);
    } else if (const std::string_view e = ChargerFen(m, fen); !e.empty()) {
        return TRefusPosition{e, fen};
    }
    // The moves, each checked; a long game is moved down the per-ply arrays.
    size_t debuts[NbPlies + 1];
    size_t i = 0;
    for (std::string_view texte = MotSuivant(coups, i); !texte.empty();
         texte = MotSuivant(coups, i)) {
        if (m.Ply >= PlyRacinement) Reenraciner(m, coups, debuts);
        TCoupLigne coup;
        if (!CoupLegalDuTexte(m, texte, coup)) return TRefusPosition{"illegal move", texte};
        debuts[m.Ply] = static_cast<size_t>(texte.data() - coups.data());
        JouerCoup(m, coup.Depart, coup.Arrivee, coup.Promotion);
    }
    return {};
}

bool AUneLimite(const TParametresGo& p) {
    return p.TempsDonne[Blanc] || p.TempsDonne[Noir] || p.TempsFixe >= 0 || p.Profondeur > 0 ||
           p.Noeuds > 0 || p.Mat > 0;
}

TLimites LimitesGo(TSkarvolin& m, const TParametresGo& p, int32_t margeCoup) {
    TLimites l = LimitesSansChrono();
    const int32_t propre = m.Trait;
    const int32_t adverse = 3 - m.Trait;
    // A game's clock.
    if (p.TempsDonne[propre]) {
        const int64_t t = std::max<int64_t>(p.Temps[propre], 0);
        const int64_t inc = std::max<int64_t>(p.Increment[propre], 0);
        const int64_t o = p.TempsDonne[adverse] ? std::max<int64_t>(p.Temps[adverse], 0) : t;
        m.TempsBlanc = Borne32(propre == Blanc ? t : o);
        m.TempsNoir = Borne32(propre == Noir ? t : o);
        m.IncrementBlanc =
            Borne32(propre == Blanc ? inc : std::max<int64_t>(p.Increment[adverse], 0));
        m.IncrementNoir =
            Borne32(propre == Noir ? inc : std::max<int64_t>(p.Increment[adverse], 0));
        int64_t budget = 0;
        if (p.CoupsRestants > 0) {
            budget = t / (std::min(p.CoupsRestants, PartsHorlogeMax) + 1) + inc;
        } else {
            budget = CalculeTempsAlloue(m);
        }
        budget = std::clamp<int64_t>(budget - margeCoup, 0, t / 2);
        l.Mode = TModeTemps::Partie;
        l.TempsAlloue = static_cast<uint32_t>(std::min<int64_t>(budget, UINT32_MAX - 1));
    }
    // A fixed time: the budget alone ends the search.
    if (p.TempsFixe >= 0) {
        const int64_t fixe = std::max<int64_t>(p.TempsFixe - margeCoup, 0);
        const int64_t budget =
            l.Mode == TModeTemps::Partie ? std::min<int64_t>(fixe, l.TempsAlloue) : fixe;
        l.Mode = TModeTemps::TempsFixe;
        l.TempsAlloue = static_cast<uint32_t>(std::min<int64_t>(budget, UINT32_MAX - 1));
    }
    // Depth, nodes, mate and root moves.
    l.Profondeur = p.Profondeur;
    if (p.Mat > 0) {
        const int32_t plies = std::min(2 * p.Mat + 1, 100);
        l.Profondeur = l.Profondeur > 0 ? std::min(l.Profondeur, plies) : plies;
    }
    l.Noeuds = p.Noeuds;
    l.NbCoupsRacine = p.NbCoupsRacine;
    for (int32_t k = 1; k <= p.NbCoupsRacine; ++k) l.CoupsRacine[k] = p.CoupsRacine[k];
    return l;
}
