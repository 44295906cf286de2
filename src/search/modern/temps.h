// The modern search's time: the bounds of a clock, and the soft bound as the
// stability of the best move and of the score stretch or shrink it.
#pragma once

#include <cstdint>

#include "search/modern/demande.h"
#include "search/modern/parametres.h"

// The two bounds of a clock: past Doux no iteration starts, at Dur the search
// stops. -1 for none.
struct TBudgetModerne {
    int64_t Doux;
    int64_t Dur;
};
TBudgetModerne BudgetModerne(const TDemande& d, const moderne::TParametres& p);

// The stability of the best move over the iterations: halved at each, plus one
// when the best move changed.
double Instabilite(const moderne::TParametres& p, double avant, bool change);
// The soft bound after an iteration of the given depth: stretched by the
// instability of the best move and by a falling score, never past the hard bound.
int64_t BorneDouce(const moderne::TParametres& p, const TBudgetModerne& b, double instabilite,
                   int32_t profondeur, int32_t score, int32_t scorePrecedent);
