#include "search/classic/moteur.h"

#include <cstdlib>
#include <new>

#include "platform/plateforme.h"
#include "position/nouvelle_partie.h"
#include "position/tables.h"

TSkarvolin* CreerSkarvolin() {
    // One block, zero-filled and untouched until used, on large pages.
    void* bloc = PlateformeAllouer(sizeof(TSkarvolin));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* m = static_cast<TSkarvolin*>(bloc);  // every field is a plain record: zero is valid
    ConstruireTables(m->Position);
    PreparerEtatRecherche(m->Recherche);
    if (!AllouerTables(m->Tables, TailleTables)) {
        PlateformeLiberer(bloc, sizeof(TSkarvolin));
        throw std::bad_alloc();
    }
    return m;
}

void DetruireSkarvolin(TSkarvolin* m) {
    LibererTables(m->Tables);
    PlateformeLiberer(m, sizeof(TSkarvolin));
}

void NouvellePartie(TSkarvolin& m) {
    PositionInitiale(m.Position);
    m.DerniereChaineMouvement.Vider();
    // Both transposition tables emptied.
    ViderTables(m.Tables);
}
