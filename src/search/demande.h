// What a search is asked for: the "go" line as the front end read it, and what
// a search needs besides. One record reaches both searches; each derives its
// own time from it (search/classic/limites.h, search/modern/temps.h).
#pragma once

#include <cstdint>

#include "search/drapeaux.h"
#include "search/limites.h"

struct TDemande {
    TParametresGo Go;           // limits and clocks; every field absent (false, 0, -1) unless given
    int32_t Trait;              // the side to move, whose clock counts (Blanc or Noir)
    int32_t Marge;              // Move Overhead in ms
    int32_t NbLignes;           // MultiPV: the best so many root moves, each its line; 0 as 1
    int32_t PlafondProfondeur;  // tools and tests: the deepest iteration, 0 for no cap
    const TDrapeaux* Drapeaux;  // stop and ponder hit, set by the front end; may be null
};
