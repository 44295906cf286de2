// Construction of the tables that never change: rays, letters, mobility divisors
// and the random keys of the position key.
#pragma once

#include "position/moteur.h"

// Fills Rayons, the letter tables, MobiliteMax and every random key, in that
// order. Run once by CreerSkarvolin on the zero-filled object.
void ConstruireTables(TSkarvolin& m);
