#include "search/classic/rapports.h"

#include "search/classic/tables_hachage.h"

TRapport PreparerRapport(const TChercheur& ch, TGenreRapport genre) {
    const TEtatRecherche& etat = ch.Etat;
    TRapport r{};
    r.Genre = genre;
    r.Profondeur = etat.ProfondeurIteration;
    r.ProfondeurSelective = etat.ProfondeurSelective;
    // An unsigned difference, so that a wrapped tick counter still gives the time.
    r.Temps = etat.Horloge() - etat.TopDepart;
    r.NoeudsIteration = etat.NbNoeuds;
    r.NoeudsTotal = etat.NbNoeudsPrecedents + etat.NbNoeuds;
    // Per mille of the main table's slots filled.
    r.Remplissage =
        static_cast<uint64_t>(static_cast<double>(ch.Tables.NbEntreesRemplies) * 1000.0 /
                              static_cast<double>(ch.Tables.NbEntreesEnService));
    r.Position = &ch.Position;
    return r;
}
