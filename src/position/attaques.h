// The engine's check test. It reads nothing but the ply's bitboards and the
// fixed masks (position/bitboards.h, where CaseAttaquee also serves move
// generation), so it sits with the position: the checker of moves from outside
// needs it as much as move generation does.
#pragma once

#include "position/position.h"

// True when the king of side (1 white, 2 black) is attacked on the board as it stands.
bool RoiEnEchec(const TPosition& pos, int32_t side);

// Whether the king of side would be attacked with piece moved from depart to
// arrivee and the square retiree (AucuneCase for none) emptied, the rest of the
// position as it stands; everything is put back before answering. Moves from
// outside and the console test their squares through here.
bool EchecApres(TPosition& pos, int32_t side, int32_t piece, int32_t depart, int32_t arrivee,
                int32_t retiree);
