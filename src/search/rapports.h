// The search's reports: what the searcher knows, handed to its channel.
#pragma once

#include "position/position.h"
#include "search/canal.h"
#include "search/chercheur.h"

// A report of the given kind with what the searcher knows now: depth,
// selective depth, time since TopDepart, nodes, table fill and the position.
// The caller adds what belongs to the kind (score, move, line).
TRapport PreparerRapport(const TChercheur& ch, TGenreRapport genre);

// Nodes a second: nodes divided by the elapsed ms, times 1000, truncated; 0
// when no millisecond has passed (a protocol may show that its own way).
inline uint64_t NoeudsParSeconde(uint64_t noeuds, uint32_t ecoule) {
    if (ecoule == 0) return 0;
    return static_cast<uint64_t>(static_cast<double>(noeuds) / static_cast<double>(ecoule) *
                                 1000.0);
}

// Sends a report through the search's channel.
inline void Rapporter(const TChercheur& ch, const TRapport& r) {
    ch.Etat.Canal->Rapporter(ch.Etat.Canal->Contexte, r);
}
