// The modern search's move: 16 bits, what its table, its histories and its
// lines keep. The move list's entries (TEntreeCoup) are what the generator
// hands out; CodeDe turns one into this form.
#pragma once

#include <cstdint>

#include "position/position.h"

// A move in 16 bits: depart - 1, arrivee - 1, and the promotion type less 1
// (bits 12..14, 0 for none). 0 is no move.
using TCoupCode = uint16_t;
inline constexpr TCoupCode AucunCoup = 0;

constexpr TCoupCode CoderCoup(int32_t depart, int32_t arrivee, int32_t promotion) {
    const int32_t p = promotion >= 2 && promotion <= 5 ? promotion - 1 : 0;
    return static_cast<TCoupCode>((depart - 1) | ((arrivee - 1) << 6) | (p << 12));
}
constexpr int32_t DepartCode(TCoupCode c) {
    return (c & 63) + 1;
}
constexpr int32_t ArriveeCode(TCoupCode c) {
    return ((c >> 6) & 63) + 1;
}
constexpr int32_t PromotionCode(TCoupCode c) {
    const int32_t p = (c >> 12) & 7;
    return p == 0 ? -1 : p + 1;
}

// The coded form of a list entry.
inline TCoupCode CodeDe(const TPosition& pos, const TEntreeCoup& e) {
    return CoderCoup(pos.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
}
