// What the searches ask of a move of the list before they make it: whether it
// is tactical, whether it gives check, what it takes.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "movegen/attaques.h"
#include "movegen/see.h"
#include "position/bitboards.h"
#include "position/position.h"

// A capture or a queen's promotion.
inline bool EstTactique(const TEntreeCoup& e) {
    return e.Prise != 0 || e.Promotion == Dame;
}

// Whether a move gives check, told before it is made: the piece from its new
// square, or a slider of the side behind the square it leaves. Castling and
// en passant are taken as checks (rare; the answer only spares them pruning).
inline bool DonneEchec(const TPosition& pos, const TEntreeCoup& e) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t camp = pos.Trait, adverse = 3 - pos.Trait;
    const int32_t roi = PremiereCase(b.Types[Roi] & b.Camp[adverse]);
    const int32_t de = pos.Pieces[e.Piece].Emplacement, vers = e.Arrivee;
    const int32_t type = e.Promotion != AucunePromotion ? e.Promotion : pos.Pieces[e.Piece].Type;
    if (type == Roi && (std::abs(ColonneCase(de) - ColonneCase(vers)) == 2 ||
                        (b.Camp[camp] & Bit(vers)) != 0))
        return true;  // castling, the king's two-square step or onto its rook (Chess960)
    if (e.Prise != 0 && pos.Echiquier[vers] == 0) return true;
    const uint64_t occupees = (Occupees(b) & ~Bit(de)) | Bit(vers);
    const uint64_t cible = Bit(roi);
    switch (type) {
        case Pion:
            if ((Masques.PionAttaque[adverse][roi] & Bit(vers)) != 0) return true;
            break;
        case Cavalier:
            if ((Masques.Cavalier[vers] & cible) != 0) return true;
            break;
        case Fou:
            if ((AttaquesFou(vers, occupees) & cible) != 0) return true;
            break;
        case Tour:
            if ((AttaquesTour(vers, occupees) & cible) != 0) return true;
            break;
        case Dame:
            if (((AttaquesFou(vers, occupees) | AttaquesTour(vers, occupees)) & cible) != 0)
                return true;
            break;
        default:
            break;
    }
    const uint64_t nous = b.Camp[camp] & ~Bit(de);
    if ((AttaquesFou(roi, occupees) & (b.Types[Fou] | b.Types[Dame]) & nous) != 0) return true;
    return (AttaquesTour(roi, occupees) & (b.Types[Tour] | b.Types[Dame]) & nous) != 0;
}

// The value of what a move takes (en passant takes a pawn).
inline int32_t ValeurPrise(const TPosition& pos, const TEntreeCoup& e) {
    const int32_t x = pos.Echiquier[e.Arrivee];
    if (x != 0) return ValeurSee[pos.Pieces[x].Type];
    return e.Prise != 0 ? ValeurSee[Pion] : 0;
}
