// Static evaluation from the side to move's point of view.
#pragma once

#include <cstdint>

#include "position/position.h"

// [type 1..6][side 1..2][square 1..64] positional values, larger is better for the owner.
extern const int32_t (&TablePositions)[7][3][65];

// Mobility term of a knight, bishop or rook 9..14 or 25..30 (0 when captured).
int32_t Mobilite(const TPosition& pos, int32_t n);

int16_t Evaluer(const TPosition& pos);
