// The bounds of the modern search's tree, and what it reads of a request.
#pragma once

#include <algorithm>
#include <cstdint>

#include "position/position.h"
#include "search/demande.h"

inline constexpr int32_t PlyMaxModerne = 128;  // plies below the root a line may reach
inline constexpr int32_t ProfondeurMaxModerne = 100;
inline constexpr int32_t FilsMaxModerne = 256;  // threads of one search

// A request with nothing given: no limit, no clock (TempsFixe -1).
inline TDemande DemandeVide() {
    TDemande d{};
    d.Go.TempsFixe = -1;
    d.Trait = Blanc;
    return d;
}
// Whether the side to move's clock was given: the clock the search keeps.
inline bool HorlogeDonnee(const TDemande& d) {
    return d.Go.TempsDonne[d.Trait];
}
// The request as the modern search reads it: the depth cap a depth limit of
// the go.
inline TDemande DemandePlafonnee(const TDemande& d) {
    TDemande p = d;
    if (d.PlafondProfondeur > 0)
        p.Go.Profondeur = d.Go.Profondeur > 0 ? std::min(d.Go.Profondeur, d.PlafondProfondeur)
                                              : d.PlafondProfondeur;
    p.PlafondProfondeur = 0;
    return p;
}
// Until stopped: infinite, or no limit at all (a depth cap is one).
inline bool SansFin(const TDemande& d) {
    return d.Go.Infini || (!AUneLimite(d.Go) && d.PlafondProfondeur == 0);
}
