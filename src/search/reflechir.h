// Iterative deepening under the time budget: the entry point of the search.
#pragma once

#include <cstdint>

#include "position/moteur.h"

// Budget in ms from the clocks of the side to move.
int64_t CalculeTempsAlloue(const TSkarvolin& m);

// Searches, writes the reports to sortie, plays the chosen move and answers its text.
TTexteCoup Reflechir(TSkarvolin& m, TPoignee sortie);
