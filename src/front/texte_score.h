// The fields of a UCI info line, as both protocols write them: a number after
// its name, and the score.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/scores.h"

// The name of a field (" nodes ") and its number.
template <class Texte, class Entier>
void AjouterChamp(Texte& t, std::string_view nom, Entier valeur) {
    t.Ajouter(nom);
    t.AjouterNombre(valeur);
}

// " score mate N" (moves, negative when mated) from the mate threshold on, else
// " score cp N".
template <class Texte>
void AjouterScoreUci(Texte& t, int32_t score) {
    if (EstMat(score)) {
        AjouterChamp(t, " score mate ", DistanceMat(score));
    } else {
        AjouterChamp(t, " score cp ", score);
    }
}
