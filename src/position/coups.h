// Making and taking back moves through the per-ply journal.
#pragma once

#include "position/position.h"

// Plays a move (not validated): depart and arrivee are squares, promotion a type
// 2..5 or -1. Castling is the king's two-square move.
void JouerCoup(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion);

// Takes back the move played at ply Ply - 1.
void AnnulerCoup(TPosition& pos);

// The key after piece moves from de to vers, as far as the board goes: lost
// castling rights, the rook of castling and a pawn taken en passant are left
// out. Good enough to ask early for a table slot, never to probe one.
inline uint64_t CleApproximative(const TPosition& pos, int32_t piece, int32_t de, int32_t vers) {
    return pos.CleHachage ^ pos.ClesPieces[piece][de] ^ pos.ClesPieces[piece][vers] ^
           pos.ClesPieces[pos.Echiquier[vers]][vers] ^ pos.CleTrait;
}
