// The default protocol's report lines: a line after every root move, and a
// periodic line from inside the tree.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/canal.h"

inline constexpr int32_t LongueurRapportMax = 1024;
using TTexteRapport = TTexte<LongueurRapportMax>;

// What the default protocol's writer remembers between reports.
struct TRedacteurExact {
    TTexteLigne TexteMeilleureLigne;  // line text of the last root report
};

// The line of a CoupRacine report; updates TexteMeilleureLigne.
TTexteRapport RapportRacine(TRedacteurExact& redacteur, const TRapport& r);

// The line of a Periodique report.
TTexteRapport RapportPeriodique(const TRapport& r);

// The default protocol's reports written through canal: the two lines above, and
// nothing for the other kinds (the start of an iteration forgets the last line).
void EcrireRapportExact(TRedacteurExact& redacteur, const TRapport& r, const TCanal& canal);
