// The modern search's iterations: iterative deepening with an aspiration
// window, each MultiPV line in turn, the root's lines and their reports.
#pragma once

#include <cstdint>

#include "search/modern/fil.h"

namespace moderne {

// A coded line as the reports and the front end take it: piece numbers and
// departure squares, as far as every move is legal.
void LigneDe(TPosition& pos, const TCoupCode* coups, int32_t longueur, TLigne& ligne);
// The end of an iteration (or a failed window: a bound, no line), reported by
// the main thread; ligne is the MultiPV index, 0 first.
void RapporterIteration(TFilModerne& c, int32_t score, uint8_t borne, int32_t ligne,
                        const TCoupCode* pv, int32_t longueur);
// Iterative deepening of one thread, up to profondeurMax.
void Approfondir(TFilModerne& c, int32_t profondeurMax);
// A thread's state ready to search pos: the main thread (numero 0) with the
// request's clock and lines, a helper with one line and no clock of its own.
void PreparerFil(TFilModerne& c, TPosition& pos, const TCanal& canal,
                 const TDemande& demande);

}  // namespace moderne
