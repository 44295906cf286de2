// Scores: mates, the search windows and the score of a repetition.
#pragma once

#include <cstdint>
#include <cstdlib>

inline constexpr int16_t Mat = 15000;          // mated at the root; one less per ply below it
inline constexpr int32_t SeuilMat = 14500;     // scores this far from 0 are mates
inline constexpr int16_t FenetreMin = -32767;  // the full window
inline constexpr int16_t FenetreMax = 32767;
inline constexpr int16_t DemiFenetre = 40;       // half the aspiration window around a kept score
inline constexpr int16_t ScoreRepetition = -25;  // a repeated position, for the side to move

// Whether a score announces a mate, for either side.
constexpr bool EstMat(int32_t score) {
    return std::abs(score) >= SeuilMat;
}

// The moves to mate of a mate score: positive when the side to move mates,
// negative when it is mated.
constexpr int32_t DistanceMat(int32_t score) {
    const int32_t distance = (Mat + 1 - std::abs(score)) / 2;
    return score < 0 ? -distance : distance;
}
