// The search's report records, and their text in the default protocol.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/moteur.h"
#include "search/canal.h"

inline constexpr int32_t LongueurRapportMax = 1024;
using TTexteRapport = TTexte<LongueurRapportMax>;

// A report of the given kind with what the engine object knows now: depth,
// selective depth, time since TopDepart, nodes and table fill. The caller adds
// what belongs to the kind (score, move, line).
TRapport PreparerRapport(const TSkarvolin& m, TGenreRapport genre);

// Sends a report through the search's channel.
inline void Rapporter(TSkarvolin& m, const TRapport& r) {
    m.Canal->Rapporter(m.Canal->Contexte, m, r);
}

// ---- The default protocol's text -------------------------------------------

// The line of a CoupRacine report; updates TexteMeilleureLigne.
TTexteRapport RapportRacine(TSkarvolin& m, const TRapport& r);

// The line of a Periodique report.
TTexteRapport RapportPeriodique(const TRapport& r);

// The default protocol's reports written through canal: the two lines above, and
// nothing for the other kinds.
void EcrireRapportExact(TSkarvolin& m, const TRapport& r, const TCanal& canal);
