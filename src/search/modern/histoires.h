// The histories of the modern search: a butterfly history by side, a
// continuation history by the last two moves, the counter-moves and killers;
// what they score a quiet move at, and how a cut rewards them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "search/modern/fil.h"

namespace moderne {

inline void Saturer(const TParametres& p, int16_t& h, int32_t bonus) {
    const int32_t v = h + bonus - h * std::abs(bonus) / p.HistoireMax;
    h = static_cast<int16_t>(std::clamp(v, -p.HistoireMax, p.HistoireMax));
}

inline int32_t Bonus(const TParametres& p, int32_t profondeur) {
    return std::min(p.BonusParPly2 * profondeur * profondeur + p.BonusParPly * profondeur,
                    p.BonusMax);
}

// The history score of a quiet move (underpromotions after every quiet move).
inline int32_t NoteCalme(const TFilModerne& c, int32_t ply, const TEntreeCoup& e) {
    if (e.Promotion != AucunePromotion) return NoteSousPromotion;
    const TPosition& pos = *c.M;
    const TNoeud& p1 = Noeud(c, ply - 1);
    const TNoeud& p2 = Noeud(c, ply - 2);
    const int32_t ip = IndicePiece(pos, e.Piece);
    const int32_t a = e.Arrivee - 1;
    int32_t s = c.Historique[pos.Trait][pos.Pieces[e.Piece].Emplacement - 1][a];
    if (p1.Coup != AucunCoup) s += c.Continuation[p1.IndicePiece][p1.Arrivee][ip][a];
    if (p2.Coup != AucunCoup) s += c.Continuation[p2.IndicePiece][p2.Arrivee][ip][a];
    return s;
}

// After a quiet move cut: killers, counter-move and histories, with a malus
// for the quiet moves tried before it.
void RecompenserCalme(TFilModerne& c, int32_t ply, int32_t profondeur, TCoupCode coup, int32_t ip,
                      const TCoupCode* calmes, const int32_t* piecesCalmes, int32_t nbCalmes);

}  // namespace moderne
