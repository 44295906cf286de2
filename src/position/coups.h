// Making and taking back moves through the per-ply journal.
#pragma once

#include "position/moteur.h"

// Plays a move (not validated): depart and arrivee are squares, promotion a type
// 2..5 or -1. Castling is the king's two-square move.
void JouerCoup(TSkarvolin& m, int32_t depart, int32_t arrivee, int32_t promotion);

// Takes back the move played at ply Ply - 1.
void AnnulerCoup(TSkarvolin& m);
