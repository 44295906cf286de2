// The tapered evaluation of the modern search: midgame and endgame sums of the
// weights of evaluation_poids.h, blended by the phase once at the end. It reads
// only the position: the ply's bitboards and the side to move.
#pragma once

#include <cstdint>

#include "eval/modern/termes.h"
#include "position/position.h"

// Centipawns for the side to move.
int32_t EvaluerModerne(const TPosition& pos);

// The same evaluation as coefficients: how many times each weight counts for
// white (less the times it counts for black), the phase, and the endgame scale
// should white or black be the side ahead in the endgame sum. The evaluation is
// MelangerPhases over the weights times these coefficients.
struct TTraceEvaluation {
    int32_t Coef[NbPoids];
    int32_t Phase;         // 0 (bare endgame) .. PhaseTotale
    int32_t EchelleBlanc;  // in 64ths, when the endgame sum favours white
    int32_t EchelleNoir;   // when it favours black
};
void TracerEvaluation(const TPosition& pos, TTraceEvaluation& t);

// White's score from the midgame and endgame sums: the endgame sum scaled (the
// scale of the side it favours), both blended by the phase.
constexpr int32_t MelangerPhases(int32_t mg, int32_t eg, int32_t phase, int32_t echelleBlanc,
                                 int32_t echelleNoir) {
    const int32_t echelle = eg > 0 ? echelleBlanc : echelleNoir;
    return (mg * phase + eg * echelle / EchelleNormale * (PhaseTotale - phase)) / PhaseTotale;
}
