#include "position/attaques.h"

#include "position/bitboards.h"

bool RoiEnEchec(const TSkarvolin& m, int32_t side) {
    const TBitboards& b = m.Bitboards[m.Ply];
    const int32_t k = m.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    return CaseAttaquee(b, k, side, Occupees(b), b.Camp[3 - side]);
}

bool EchecApres(TSkarvolin& m, int32_t side, int32_t piece, int32_t depart, int32_t arrivee,
                int32_t retiree) {
    // The board as the test sees it: the piece on arrivee, depart and the
    // removed square empty; whatever stood on arrivee is covered, not moved.
    const int32_t surDepart = m.Echiquier[depart];
    const int32_t surArrivee = m.Echiquier[arrivee];
    const int32_t surRetiree = retiree != AucuneCase ? m.Echiquier[retiree] : 0;
    const int32_t emplacement = m.Pieces[piece].Emplacement;
    const TBitboards avant = m.Bitboards[m.Ply];
    m.Echiquier[arrivee] = piece;
    m.Pieces[piece].Emplacement = arrivee;
    m.Echiquier[depart] = 0;
    if (retiree != AucuneCase) m.Echiquier[retiree] = 0;
    ConstruireBitboards(m);
    // The test.
    const bool echec = RoiEnEchec(m, side);
    // Everything put back, in the reverse order.
    if (retiree != AucuneCase) m.Echiquier[retiree] = surRetiree;
    m.Echiquier[depart] = surDepart;
    m.Pieces[piece].Emplacement = emplacement;
    m.Echiquier[arrivee] = surArrivee;
    m.Bitboards[m.Ply] = avant;
    return echec;
}
