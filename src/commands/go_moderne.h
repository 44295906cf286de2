// What a "go" line asks of the modern search.
#pragma once

#include <cstdint>

#include "commands/partie_complete.h"
#include "position/moteur.h"
#include "search/recherche_moderne.h"

// The request of a "go" for the side to move: its clock and increment, the
// fixed limits, and no limit at all (or infinite, or ponder) as a search that
// runs until it is stopped. ponder points to the flag that stays true until
// the ponder hit.
TDemandeModerne DemandeModerne(const TSkarvolin& m, const TParametresGo& p, int32_t margeCoup,
                               const bool* ponder);
