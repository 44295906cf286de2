// What a search answers, whichever search it is: the move, its line and score,
// and the counts the tools read.
#pragma once

#include <cstdint>

#include "position/position.h"

// What a search did, for the tools: nodes of every iteration and the last depth.
struct TBilanRecherche {
    uint64_t NbNoeudsTotal;  // nodes of all iterations together
    int32_t Profondeur;      // depth of the last iteration started
};

// What a search found, before anything is played.
struct TResultatRecherche {
    bool Trouve;              // false: no position, a game too long to search, or no legal move
    TCoupLigne Coup;          // the move of the last kept iteration
    TLigne LigneRetenue;      // the line that move begins, as far as it was searched
    TLigne LigneInterrompue;  // an iteration stopped midway: its best line so far, else empty
    TBilanRecherche Bilan;
    int32_t Score;            // the score of LigneRetenue, for the side to move
    int32_t ProfondeurLigne;  // the depth of the iteration that found LigneRetenue
    int32_t SelectiveLigne;   // the deepest ply that iteration reached
    uint8_t BorneLigne;  // BorneExacte; a bound when Score is a stopped iteration's best so far
};
