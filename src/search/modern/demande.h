// What the modern search is asked for, and the bounds of its tree.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/chercheur.h"

inline constexpr int32_t PlyMaxModerne = 128;  // plies below the root a line may reach
inline constexpr int32_t ProfondeurMaxModerne = 100;
inline constexpr int32_t FilsMaxModerne = 256;  // threads of one search

// What a search is asked for, as a "go" line gives it. Clocks are those of the
// side to move; every field is absent (false, 0, -1) unless given.
struct TDemandeModerne {
    bool Horloge;               // a clock is given
    int64_t Temps;              // its time in ms
    int64_t Increment;          // its increment in ms
    int32_t CoupsRestants;      // moves to the next time control, 0 when absent
    int64_t TempsFixe;          // movetime in ms, -1 when absent
    int32_t Profondeur;         // last iteration, 0 when absent
    uint64_t Noeuds;            // node budget, 0 when absent
    int32_t Mat;                // mate in so many moves, 0 when absent
    bool Infini;                // until stopped (infinite, or no limit at all)
    bool Ponder;                // a ponder search: no clock until the ponder hit
    const TDrapeaux* Drapeaux;  // stop and ponder hit, set by the front end; may be null
    int32_t Marge;              // Move Overhead in ms
    int32_t NbLignes;           // MultiPV: the best so many root moves, each its line; 0 as 1
    int32_t NbCoupsRacine;      // searchmoves, 0 for all
    TCoupMemorise CoupsRacine[NbCoupsMax + 1];
};
