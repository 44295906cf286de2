// Probe and store of the two transposition tables.
#pragma once

#include <cstdint>

#include "position/moteur.h"

// One below FenetreMin, so no score within the full window equals it.
inline constexpr int16_t PasDeCoupure = -32768;

int16_t SondeHachage(TSkarvolin& m, int16_t profondeur, int16_t alpha, int16_t beta);
void StockeHachage(TSkarvolin& m, int16_t profondeur, int16_t score, uint8_t borne, int8_t piece,
                   int8_t arrivee, int8_t promotion);
// Without a cut, CoupHachageQ takes the slot's move even if another position stored it.
int16_t SondeHachageQ(TSkarvolin& m, int16_t alpha, int16_t beta);
void StockeHachageQ(TSkarvolin& m, int16_t score, uint8_t borne, int8_t piece, int8_t arrivee,
                    int8_t promotion);
