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
    auto* moteur = static_cast<TSkarvolin*>(bloc);  // every field is a plain record: zero is valid
    ConstruireTables(moteur->Position);
    PreparerEtatRecherche(moteur->Recherche);
    if (!AllouerTables(moteur->Tables, TailleTables)) {
        PlateformeLiberer(bloc, sizeof(TSkarvolin));
        throw std::bad_alloc();
    }
    return moteur;
}

void DetruireSkarvolin(TSkarvolin* moteur) {
    LibererTables(moteur->Tables);
    PlateformeLiberer(moteur, sizeof(TSkarvolin));
}

void NouvellePartie(TSkarvolin& moteur) {
    PositionInitiale(moteur.Position);
    moteur.DerniereChaineMouvement.Vider();
    // Both transposition tables emptied.
    ViderTables(moteur.Tables);
}
