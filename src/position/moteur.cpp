#include "position/moteur.h"

#include <cstdlib>
#include <new>

#include "platform/plateforme.h"
#include "position/tables.h"

TSkarvolin* CreerSkarvolin() {
    // calloc hands out zeroed pages without touching them, so the 100 MB of
    // tables cost nothing until NouvellePartie fills them.
    void* bloc = std::calloc(1, sizeof(TSkarvolin));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* m = static_cast<TSkarvolin*>(bloc);  // every field is a plain record: zero is valid
    // Large pages make the first fill of the tables cheap (a few hundred page
    // faults instead of one per 4 KiB) and spare the search a TLB miss per probe.
    PlateformeConseillerGrandesPages(m, sizeof(TSkarvolin));
    ConstruireTables(*m);
    // The line a quiescence node in check hands to the main search: one record,
    // held for the object's whole life.
    m->LigneQuiescence = &m->LigneQuiescenceStockage;
    m->Horloge = PlateformeTicks;
    m->NbEntreesEnService = TailleTables;
    m->Limites.Mode = TModeTemps::SansChrono;
    return m;
}

void DetruireSkarvolin(TSkarvolin* m) {
    std::free(m);
}
