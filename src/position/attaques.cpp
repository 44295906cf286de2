#include "position/attaques.h"

#include "position/bitboards.h"

bool RoiEnEchec(const TPosition& pos, int32_t side) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t k = pos.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    return CaseAttaquee(b, k, side, Occupees(b), b.Camp[3 - side]);
}

bool EchecApres(TPosition& pos, int32_t side, int32_t piece, int32_t depart, int32_t arrivee,
                int32_t retiree) {
    // The board as the test sees it: the piece on arrivee, depart and the
    // removed square empty; whatever stood on arrivee is covered, not moved.
    const int32_t surDepart = pos.Echiquier[depart];
    const int32_t surArrivee = pos.Echiquier[arrivee];
    const int32_t surRetiree = retiree != AucuneCase ? pos.Echiquier[retiree] : 0;
    const int32_t emplacement = pos.Pieces[piece].Emplacement;
    const TBitboards avant = pos.Bitboards[pos.Ply];
    pos.Echiquier[arrivee] = piece;
    pos.Pieces[piece].Emplacement = arrivee;
    pos.Echiquier[depart] = 0;
    if (retiree != AucuneCase) pos.Echiquier[retiree] = 0;
    ConstruireBitboards(pos);
    // The test.
    const bool echec = RoiEnEchec(pos, side);
    // Everything put back, in the reverse order.
    if (retiree != AucuneCase) pos.Echiquier[retiree] = surRetiree;
    pos.Echiquier[depart] = surDepart;
    pos.Pieces[piece].Emplacement = emplacement;
    pos.Echiquier[arrivee] = surArrivee;
    pos.Bitboards[pos.Ply] = avant;
    return echec;
}
