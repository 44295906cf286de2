// The engine's only attack test.
#pragma once

#include "position/moteur.h"

// True when the king of side (1 white, 2 black) is attacked on the board as it stands.
bool RoiEnEchec(const TSkarvolin& m, int32_t side);
