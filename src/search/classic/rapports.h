// The search's reports: what the searcher knows, handed to its channel.
#pragma once

#include "position/position.h"
#include "search/canal.h"
#include "search/classic/chercheur.h"

// A report of the given kind with what the searcher knows now: depth,
// selective depth, time since TopDepart, nodes, table fill and the position.
// The caller adds what belongs to the kind (score, move, line).
TRapport PreparerRapport(const TChercheur& ch, TGenreRapport genre);

// Sends a report through the search's channel.
inline void Rapporter(const TChercheur& ch, const TRapport& r) {
    ch.Etat.Canal->Rapporter(ch.Etat.Canal->Contexte, r);
}
