// Search Classic as the full mode holds it: the classic search's state and its
// two tables, without a game; each search is handed the position it searches
// and the request of its "go". (The default mode's engine object, which holds
// its game too, is search/classic/moteur.h.)
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/canal.h"
#include "search/classic/chercheur.h"
#include "search/classic/limites.h"
#include "search/classic/tables_hachage.h"
#include "search/demande.h"
#include "search/resultat.h"

struct TChercheurClassique {
    TEtatRecherche Etat;    // the state of its searches
    TTablesHachage Tables;  // the two transposition tables
};

// Made with the default mode's tables (3,145,728 slots each), emptied.
TChercheurClassique* CreerChercheurClassique();
void DetruireChercheurClassique(TChercheurClassique* c);
// Tables of mo MiB each, empty; false, with the old tables kept, when the
// memory is not there.
bool RedimensionnerChercheurClassique(TChercheurClassique& c, int64_t mo);
// A new game: both tables emptied.
void ViderChercheurClassique(TChercheurClassique& c);

// The limits the classic search derives from a request: the full go's
// (LimitesGo, with the side to move's clock and the margin), then the depth cap.
TLimites LimitesDemande(const TDemande& d);

// Searches pos within the request's limits, stopped by its flags; pos is as before.
TResultatRecherche RechercherClassique(TChercheurClassique& c, TPosition& pos, const TCanal& canal,
                                       const TDemande& d);
