// Iterative deepening within the limits of a search: the entry point of the search.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/canal.h"
#include "search/classic/chercheur.h"
#include "search/classic/limites.h"
#include "search/classic/moteur.h"
#include "search/resultat.h"

// Searches the searcher's position within the limits, reporting through canal
// and stopped by drapeaux (null: only by the limits), and answers what it found;
// the position is as before.
TResultatRecherche Rechercher(const TChercheur& ch, const TCanal& canal, const TLimites& limites,
                              const TDrapeaux* drapeaux = nullptr);

// The limits with the engine object's depth cap (tools and tests) as one more
// depth limit.
TLimites LimitesPlafonnees(const TSkarvolin& moteur, const TLimites& limites);

// The default mode's search: Rechercher on the engine object, with its depth
// cap, then plays the move found and answers its text. Answers the empty text,
// and plays nothing, when the search found nothing to play.
TTexteCoup Reflechir(TSkarvolin& moteur, const TCanal& canal, const TLimites& limites,
                     TBilanRecherche* bilan = nullptr);
