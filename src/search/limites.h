// What a "go" asks for: the one record of a go's limits (TParametresGo), what
// both searches are handed; each search derives its own budget from it (the
// classic search in search/classic/limites.h, the modern one in
// search/modern/temps.h).
#pragma once

#include <cstdint>

#include "position/position.h"

// What a full "go" line asks for; every field is absent (0, false, -1) unless given.
struct TParametresGo {
    bool TempsDonne[3];                      // [side] its clock was given
    int64_t Temps[3];                        // [side] wtime, btime in ms
    int64_t Increment[3];                    // [side] winc, binc in ms
    int32_t CoupsRestants;                   // movestogo, 0 when absent
    int64_t TempsFixe;                       // movetime in ms, -1 when absent
    int32_t Profondeur;                      // depth, 0 when absent
    uint64_t Noeuds;                         // nodes, 0 when absent
    int32_t Mat;                             // mate in moves, 0 when absent
    bool Infini;                             // infinite
    bool Ponder;                             // ponder
    int32_t NbCoupsRacine;                   // searchmoves given and legal
    TCoupLigne CoupsRacine[NbCoupsMax + 1];  // [1..NbCoupsRacine], as lines hold moves
};

// Whether the search may end by itself: a clock, a fixed time, a depth, a node
// count or a mate was asked for. Without one it runs until it is stopped.
bool AUneLimite(const TParametresGo& p);
