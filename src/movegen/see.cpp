#include "movegen/see.h"

#include <algorithm>

#include "position/bitboards.h"

namespace {

// Every piece of either side that attacks square c through the occupied squares occ.
inline uint64_t Attaquants(const TBitboards& b, int32_t c, uint64_t occ) {
    const uint64_t blancs = Masques.PionAttaque[Noir][c] & b.Types[Pion] & b.Camp[Blanc];
    const uint64_t noirs = Masques.PionAttaque[Blanc][c] & b.Types[Pion] & b.Camp[Noir];
    return blancs | noirs | (Masques.Cavalier[c] & b.Types[Cavalier]) |
           (Masques.Roi[c] & b.Types[Roi]) |
           (AttaquesFou(c, occ) & (b.Types[Fou] | b.Types[Dame])) |
           (AttaquesTour(c, occ) & (b.Types[Tour] | b.Types[Dame]));
}

// The least valuable piece among attaquants, its type in type; 0 when none.
inline uint64_t MoinsCher(const TBitboards& b, uint64_t attaquants, int32_t& type) {
    for (type = Pion; type <= Roi; ++type) {
        const uint64_t s = attaquants & b.Types[type];
        if (s != 0) return s & (~s + 1);
    }
    return 0;
}

}  // namespace

int32_t EchangeStatique(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t mobile = pos.Echiquier[depart];
    int32_t typeMobile = pos.Pieces[mobile].Type;
    // Castling moves no piece onto an attacked square worth counting (the king's
    // two-square step, or in Chess960 the king onto its own rook).
    if (typeMobile == Roi && (arrivee - depart == 2 || depart - arrivee == 2 ||
                              (b.Camp[EstBlanche(mobile) ? Blanc : Noir] & Bit(arrivee)) != 0))
        return 0;
    uint64_t occ = Occupees(b);
    int32_t prise = ValeurSee[pos.Pieces[pos.Echiquier[arrivee]].Type];
    if (typeMobile == Pion && arrivee == pos.PriseEnPassant) {
        // The pawn taken en passant stands behind the target square.
        prise = ValeurSee[Pion];
        occ ^= Bit(Rangee(arrivee) == 6 ? arrivee - 8 : arrivee + 8);
    }
    if (promotion != AucunePromotion) {
        prise += ValeurSee[promotion] - ValeurSee[Pion];
        typeMobile = promotion;
    }
    // gains[k]: what the side making capture k has won so far, if the exchange stopped there.
    int32_t gains[34];
    int32_t k = 0;
    gains[0] = prise;
    occ ^= Bit(depart);
    uint64_t attaquants = Attaquants(b, arrivee, occ) & occ;
    int32_t camp = EstBlanche(mobile) ? Noir : Blanc;  // who takes next
    int32_t surLaCase = typeMobile;                    // the piece the next capture takes
    for (;;) {
        const uint64_t siens = attaquants & b.Camp[camp];
        if (siens == 0) break;
        int32_t type = 0;
        const uint64_t piece = MoinsCher(b, siens, type);
        // A king takes only where nothing defends.
        if (type == Roi && (attaquants & b.Camp[3 - camp] & ~piece) != 0) break;
        ++k;
        gains[k] = ValeurSee[surLaCase] - gains[k - 1];
        // Neither side can do better than stopping: the rest does not matter.
        if (std::max(-gains[k - 1], gains[k]) < 0) break;
        surLaCase = type;
        occ ^= piece;
        // Sliders behind the piece that took come into play.
        attaquants = Attaquants(b, arrivee, occ) & occ;
        camp = 3 - camp;
    }
    // Back from the end: each side takes only when taking pays.
    while (k > 0) {
        gains[k - 1] = -std::max(-gains[k - 1], gains[k]);
        --k;
    }
    return gains[0];
}
