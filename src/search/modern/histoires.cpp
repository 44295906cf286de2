/*
 * Turns a quiet cutoff into move-ordering knowledge: one signed step, sized by depth, raises the
 * cutting move's histories and lowers those of the quiet moves tried before it.
 */
#include "search/modern/histoires.h"

namespace moderne {

void RecompenserCalme(TFilModerne& c, int32_t ply, int32_t profondeur, TCoupCode coup, int32_t ip,
                      const TCoupCode* calmes, const int32_t* piecesCalmes, int32_t nbCalmes) {
    TPosition& pos = *c.M;
    TNoeud& n = Noeud(c, ply);
    // At the root these are the two sentinels, whose AucunCoup skips the updates below, as a null
    // move does.
    const TNoeud& p1 = Noeud(c, ply - 1);
    const TNoeud& p2 = Noeud(c, ply - 2);
    // Without this test a repeated killer would fill both slots.
    if (n.Tueurs[0] != coup) {
        n.Tueurs[1] = n.Tueurs[0];
        n.Tueurs[0] = coup;
    }
    if (p1.Coup != AucunCoup) c.ContreCoups[p1.IndicePiece][p1.Arrivee] = coup;
    const int32_t bonus = Bonus(c.P, profondeur);
    const auto appliquer = [&](TCoupCode k, int32_t piece, int32_t b) {
        const int32_t de = DepartCode(k) - 1, vers = ArriveeCode(k) - 1;
        // Trait must still be the mover's side, so the move has to be undone first.
        Saturer(c.P, c.Historique[pos.Trait][de][vers], b);
        if (p1.Coup != AucunCoup)
            Saturer(c.P, c.Continuation[p1.IndicePiece][p1.Arrivee][piece][vers], b);
        if (p2.Coup != AucunCoup)
            Saturer(c.P, c.Continuation[p2.IndicePiece][p2.Arrivee][piece][vers], b);
    };
    appliquer(coup, ip, bonus);
    for (int32_t k = 0; k < nbCalmes; ++k) {
        // The list may hold the cutting move itself, which must not lose its bonus.
        if (calmes[k] != coup) appliquer(calmes[k], piecesCalmes[k], -bonus);
    }
}

}  // namespace moderne
