// The chances of a score: win, draw and loss in per mille for the side to move,
// from a model fitted to the engine's own games (UCI_ShowWDL shows them).
#pragma once

#include <cstdint>

#include "position/position.h"

struct TChances {
    int32_t Gain, Nulle, Perte;  // per mille, summing to 1000
};

// The material on the board, both sides: pawn 1, knight and bishop 3, rook 5,
// queen 9 (78 at the start). The model's measure of the game's phase.
int32_t MaterielChances(const TPosition& pos);

// The chances of score (centipawns, or a mate score) with that much material.
// A mate for the side to move is 1000 0 0, a mate against it 0 0 1000.
TChances ChancesDuScore(int32_t score, int32_t materiel);
