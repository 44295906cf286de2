/*
 * Readies a search state in place; its line pointer designates the state's own storage, so a byte
 * copy would still point into the original.
 */
#include "search/classic/chercheur.h"

#include "platform/plateforme.h"

void PreparerEtatRecherche(TEtatRecherche& etat) {
    etat.Horloge = PlateformeTicks;
    etat.Limites = LimitesSansChrono();
    etat.LigneQuiescence = &etat.LigneQuiescenceStockage;
}
