// The main search, the quiescence search and their two small tests.
#pragma once

#include <cstdint>

#include "position/moteur.h"

int16_t AlphaBeta(TSkarvolin& m, int16_t profondeur, int16_t alpha, int16_t beta, TLigne& ligne);
int16_t Quiescence(TSkarvolin& m, int16_t alpha, int16_t beta);
bool TempsRestant(const TSkarvolin& m);
bool EstRepetition(const TSkarvolin& m);
