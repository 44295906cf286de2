/*
 * Owns the life of a classic searcher and runs its searches. Creation takes one zero-filled block,
 * prepares the state inside it, then allocates and empties the tables; destruction undoes this in
 * reverse. A search turns the request into limits and lends the caller's position, with the kept
 * state and tables, to Rechercher.
 */
#include "search/classic/classique.h"

#include <algorithm>
#include <new>

#include "platform/plateforme.h"
#include "search/classic/reflechir.h"

TChercheurClassique* CreerChercheurClassique() {
    // One block, zero-filled and untouched until used, on large pages.
    void* bloc = PlateformeAllouer(sizeof(TChercheurClassique));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* c = static_cast<TChercheurClassique*>(bloc);  // plain records: zero is valid
    PreparerEtatRecherche(c->Etat);
    if (!AllouerTables(c->Tables, TailleTables)) {
        // No pointer reaches the caller when this throws, so the block must be given back here or
        // it would leak.
        PlateformeLiberer(bloc, sizeof(TChercheurClassique));
        throw std::bad_alloc();
    }
    ViderTables(c->Tables);
    return c;
}

void DetruireChercheurClassique(TChercheurClassique* c) {
    if (c == nullptr) return;
    // The tables go first: their record lies inside the block freed next.
    LibererTables(c->Tables);
    PlateformeLiberer(c, sizeof(TChercheurClassique));
}

bool RedimensionnerChercheurClassique(TChercheurClassique& c, int64_t mo) {
    if (!AllouerTables(c.Tables, EntreesPourMio(static_cast<uint64_t>(mo)))) return false;
    ViderTables(c.Tables);
    return true;
}

void ViderChercheurClassique(TChercheurClassique& c) {
    ViderTables(c.Tables);
}

TLimites LimitesDemande(const TDemande& d) {
    TLimites l = LimitesGo(d.Go, d.Trait, d.Marge);
    // The cap can only tighten: depth 12 under a cap of 8 gives 8, and a request without a depth
    // (0) also gives 8.
    if (d.PlafondProfondeur > 0)
        l.Profondeur =
            l.Profondeur > 0 ? std::min(l.Profondeur, d.PlafondProfondeur) : d.PlafondProfondeur;
    return l;
}

TResultatRecherche RechercherClassique(TChercheurClassique& c, TPosition& pos, const TCanal& canal,
                                       const TDemande& d) {
    return Rechercher(TChercheur{pos, c.Etat, c.Tables}, canal, LimitesDemande(d), d.Drapeaux);
}
