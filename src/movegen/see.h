// Static exchange evaluation: what a capture wins or loses once every piece
// that bears on the target square has taken in turn, least valuable first.
#pragma once

#include <cstdint>

#include "position/position.h"

// [type] the values the exchanges count in (the king stops an exchange).
inline constexpr int32_t ValeurSee[7] = {0, 100, 325, 325, 500, 975, 20000};

// The material balance of the move from depart to arrivee for the side to move,
// when both sides go on taking on arrivee for as long as it pays. Castling is 0.
int32_t EchangeStatique(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion);

// Whether that balance is at least seuil.
inline bool EchangeAuMoins(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion,
                           int32_t seuil) {
    return EchangeStatique(pos, depart, arrivee, promotion) >= seuil;
}
