// Iterative deepening under the time budget: the entry point of the search.
#pragma once

#include <cstdint>

#include "position/moteur.h"

// How the budget of a search is set.
enum class TModeTemps {
    Partie,     // "go": the budget never exceeds half the clock, nor goes below 0
    Essai,      // the console's "test": the plain formula
    SansChrono  // tools: no budget at all, only the depth limit ends the search
};

// What a search did, for the tools: nodes of every iteration and the last depth.
struct TBilanRecherche {
    uint64_t NbNoeudsTotal;  // nodes of all iterations together
    int32_t Profondeur;      // depth of the last iteration started
};

// Budget in ms of a "go" from the clocks of the side to move: computed in 64 bits,
// capped at half the own clock and at 0 from below.
int64_t CalculeTempsAlloue(const TSkarvolin& m);

// Budget in ms of the console's "test" as plain 32-bit arithmetic: own time div 10
// plus own increment, plus half the lead on the clock, minus 300 (may be negative).
int32_t CalculeTempsAlloueSimple(const TSkarvolin& m);

// Searches, writes the reports to sortie, plays the chosen move and answers its
// text. Answers the empty text, and plays and writes nothing, when the side to
// move has no legal move or the game is too long to search (Ply >= PlyMaximum).
TTexteCoup Reflechir(TSkarvolin& m, TPoignee sortie, TModeTemps mode = TModeTemps::Partie,
                     TBilanRecherche* bilan = nullptr);
