// Iterative deepening within the limits of a search: the entry point of the search.
#pragma once

#include <cstdint>

#include "position/moteur.h"
#include "search/canal.h"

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
};

// Budget in ms of a "go" from the clocks of the side to move: computed in 64 bits,
// capped at half the own clock and at 0 from below.
int64_t CalculeTempsAlloue(const TSkarvolin& m);

// Budget in ms of the console's "test": own time div 10 plus own increment, plus
// half the lead on the clock, minus 300, uncapped (it may be negative). Worked out
// in 64 bits and given back as its 32-bit image, as the plain formula has it.
int32_t CalculeTempsAlloueSimple(const TSkarvolin& m);

// The limits of a search in each way the budget can count.
TLimites LimitesPartie(const TSkarvolin& m);  // "go": CalculeTempsAlloue
TLimites LimitesEssai(const TSkarvolin& m);   // "test": CalculeTempsAlloueSimple
TLimites LimitesSansChrono();                 // no budget and no limit

// Searches the position within the limits, reporting through canal, and answers
// what it found; the position is as before.
TResultatRecherche Rechercher(TSkarvolin& m, const TCanal& canal, const TLimites& limites);

// Rechercher, then plays the move found and answers its text. Answers the empty
// text, and plays nothing, when the search found nothing to play.
TTexteCoup Reflechir(TSkarvolin& m, const TCanal& canal, const TLimites& limites,
                     TBilanRecherche* bilan = nullptr);
