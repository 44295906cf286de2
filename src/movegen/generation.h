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

// Fills ListeCoups[Ply] with the legal captures (en passant and every promotion
// that takes included) and the legal queen promotions that take nothing: the
// moves of GenererCoups that change the material, underpromotions without a
// capture left out.
void GenererTactiques(TPosition& pos);

// Whether the move from depart to arrivee (promotion: the piece taken, or
// AucunePromotion) is legal here: a move from elsewhere, such as a table's,
// checked without the whole list. Its entry, as GenererCoups makes it, in e.
// Castling and en passant regenerate ListeCoups[Ply].
bool CoupLegal(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion, TEntreeCoup& e);
