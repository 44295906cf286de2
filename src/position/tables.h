// Construction of the tables that never change: rays, letters, mobility divisors
// and the random keys of the position key.
#pragma once

#include "position/position.h"

// Fills Rayons, the letter tables, MobiliteMax and every random key, in that
// order. Run once by CreerPosition on the zero-filled record.
void ConstruireTables(TPosition& pos);
