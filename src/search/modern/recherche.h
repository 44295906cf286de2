// The modern search's tree: the stop and its reports, the quiescence search
// and the main search (principal variation search with pruning and reductions).
#pragma once

#include <cstdint>

#include "search/modern/fil.h"

// The draws the search sees: the fifty-move rule, a position seen before since
// the last capture or pawn move (once is enough inside the tree), and material
// that cannot mate (bare kings, or one knight or bishop). The search still
// scores a mate given on the hundredth half-move as a mate.
bool EstNulleModerne(const TPosition& pos);

namespace moderne {

// A report of the search's state, to be completed by the caller.
TRapport Rapport(TFilModerne& c, TGenreRapport genre);
// The one place the search asks whether to stop.
bool DoitArreter(TFilModerne& c);
// The main thread's helpers' nodes, as they last published them.
uint64_t NoeudsDesAides(const TFilModerne& c);
// searchmoves, and in a MultiPV search the moves of the lines found before the
// current one set aside.
bool EstCoupRacineAutorise(const TFilModerne& c, const TEntreeCoup& e, TCoupCode code);
// At its first ply (echecs), once no capture cuts, the quiet checks of the
// pieces that lose nothing are searched too: a mate one move past the main
// search's horizon is seen.
int32_t Quiescence(TFilModerne& c, int32_t alpha, int32_t beta, int32_t ply, bool pv, bool echecs);
int32_t Chercher(TFilModerne& c, int32_t alpha, int32_t beta, int32_t profondeur, int32_t ply,
                 bool pv, bool coupure);

}  // namespace moderne
