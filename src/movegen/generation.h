// Legal move lists: every move, or the captures and promotions of the quiescence
// search. A candidate is kept when the own king is not attacked after it, tested
// on the bitboards (en passant and castling are made, tested and taken back).
#pragma once

#include "position/position.h"

// Fills ListeCoups[Ply] with the legal moves of the side to move, in the fixed order.
void GenererCoups(TPosition& pos);

// Fills ListeCoups[Ply] with the legal captures of pieces worth more than a pawn
// and the legal promotions.
void GenererCaptures(TPosition& pos);
