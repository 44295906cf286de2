// The score field of a UCI info line, as both protocols write it.
#pragma once

#include <cstdint>

#include "search/scores.h"

// " score mate N" (moves, negative when mated) from the mate threshold on, else
// " score cp N".
template <class Texte>
void AjouterScoreUci(Texte& t, int32_t score) {
    if (EstMat(score)) {
        t.Ajouter(" score mate ");
        t.AjouterNombre(DistanceMat(score));
    } else {
        t.Ajouter(" score cp ");
        t.AjouterNombre(score);
    }
}
