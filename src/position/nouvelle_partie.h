// The starting position.
#pragma once

#include "position/position.h"

// The starting position with white to move at ply 1 and an empty journal.
void PositionInitiale(TPosition& pos);
