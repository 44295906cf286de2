// The main search, the quiescence search and their two small tests.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "position/moteur.h"

// ---- Scores and windows -----------------------------------------------------

inline constexpr int16_t Mat = 15000;          // mated at the root; one less per ply below it
inline constexpr int32_t SeuilMat = 14500;     // scores this far from 0 are mates
inline constexpr int16_t FenetreMin = -32767;  // the full window
inline constexpr int16_t FenetreMax = 32767;
inline constexpr int16_t DemiFenetre = 40;       // half the aspiration window around a kept score
inline constexpr int16_t ScoreRepetition = -25;  // a repeated position, for the side to move

// The moves to mate of a mate score: positive when the side to move mates,
// negative when it is mated.
constexpr int32_t DistanceMat(int32_t score) {
    const int32_t distance = (Mat + 1 - std::abs(score)) / 2;
    return score < 0 ? -distance : distance;
}

int16_t AlphaBeta(TSkarvolin& m, int16_t profondeur, int16_t alpha, int16_t beta, TLigne& ligne);
int16_t Quiescence(TSkarvolin& m, int16_t alpha, int16_t beta);
bool TempsRestant(const TSkarvolin& m);
bool EstRepetition(const TSkarvolin& m);
