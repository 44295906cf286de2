// The main search, the quiescence search and their small tests.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/classic/chercheur.h"
#include "search/scores.h"

int16_t AlphaBeta(const TChercheur& ch, int16_t profondeur, int16_t alpha, int16_t beta,
                  TLigne& ligne);
int16_t Quiescence(const TChercheur& ch, int16_t alpha, int16_t beta);

// Whether the budget of the search has time left.
bool TempsRestant(const TEtatRecherche& etat);

// A ponder search whose hit has come takes the limits of its "go".
void PrendrePonderhit(TEtatRecherche& etat);

// Whether the position repeats one of the last plies since the last capture or pawn move.
bool EstRepetition(const TPosition& pos);
