// The engine's only attack test. It reads nothing but the board and the tables,
// so it sits with the position: the checker of moves from outside needs it as
// much as move generation does.
#pragma once

#include "position/moteur.h"

// True when the king of side (1 white, 2 black) is attacked on the board as it stands.
bool RoiEnEchec(const TSkarvolin& m, int32_t side);
