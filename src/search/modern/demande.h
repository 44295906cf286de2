// What the modern search is asked for, and the bounds of its tree.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/drapeaux.h"
#include "search/limites.h"

inline constexpr int32_t PlyMaxModerne = 128;  // plies below the root a line may reach
inline constexpr int32_t ProfondeurMaxModerne = 100;
inline constexpr int32_t FilsMaxModerne = 256;  // threads of one search

// What a search is asked for: the "go" line as the front end read it (the one
// record of a go's limits, both searches' input), and what the modern search
// needs besides: whose clock counts, the margin, the lines, the flags.
struct TDemandeModerne {
    TParametresGo Go;           // limits and clocks; every field absent (false, 0, -1) unless given
    int32_t Trait;              // the side to move, whose clock counts (Blanc or Noir)
    int32_t Marge;              // Move Overhead in ms
    int32_t NbLignes;           // MultiPV: the best so many root moves, each its line; 0 as 1
    const TDrapeaux* Drapeaux;  // stop and ponder hit, set by the front end; may be null
};

// A request with nothing given: no limit, no clock (TempsFixe -1).
inline TDemandeModerne DemandeVide() {
    TDemandeModerne d{};
    d.Go.TempsFixe = -1;
    d.Trait = Blanc;
    return d;
}
// Whether the side to move's clock was given: the clock the search keeps.
inline bool HorlogeDonnee(const TDemandeModerne& d) {
    return d.Go.TempsDonne[d.Trait];
}
// Until stopped: infinite, or no limit at all.
inline bool SansFin(const TDemandeModerne& d) {
    return d.Go.Infini || !AUneLimite(d.Go);
}
