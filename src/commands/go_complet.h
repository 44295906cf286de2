// What a "go" line asks of the modern search.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/drapeaux.h"
#include "search/limites.h"
#include "search/modern/chercheur.h"

// The request of a "go" for the side to move: its clock and increment, the
// fixed limits, and no limit at all (or infinite) as a search that runs until
// it is stopped. drapeaux are the stop and ponder-hit flags the front end sets.
TDemandeModerne DemandeModerne(const TPosition& pos, const TParametresGo& p, int32_t margeCoup,
                               const TDrapeaux* drapeaux);
