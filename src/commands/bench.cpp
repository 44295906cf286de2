/*
 * Replays each bench position from the start, searches it with the modern engine and adds its
 * nodes and time to the totals. One position and one searcher serve the whole run, so both are
 * reset before each replay.
 */
#include "commands/bench.h"

#include <chrono>

#include "movegen/coups_legaux.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/canal.h"
#include "search/modern/chercheur.h"

bool BenchModerne(int32_t profondeur, TRappelBench chaque, void* contexte, TBenchTotal& total,
                  int32_t& erreur, bool nnue) {
    TPosition* pos = CreerPosition();
    TChercheurModerne* c = CreerChercheurModerne(TableBenchModerneMo);
    FixerNnueModerne(*c, nnue);
    total = TBenchTotal{0, 0};
    erreur = 0;
    for (int32_t numero = 1; numero <= NbPositionsBench; ++numero) {
        PositionInitiale(*pos);
        // Clearing here keeps one search's leftovers from changing the next one's node count.
        ViderChercheurModerne(*c);
        // A non-empty text is a refusal; numero counts from 1, so 0 in erreur can mean success.
        if (!JouerCoupsTexte(*pos, PositionsBench[numero - 1]).empty()) {
            erreur = numero;
            break;
        }
        TDemande d = DemandeVide();
        d.Go.Profondeur = profondeur;
        // The clock starts after the set-up, so only the search is timed.
        const auto debut = std::chrono::steady_clock::now();
        const TResultatRecherche r = RechercherModerne(*c, *pos, CanalMuet, d);
        const std::chrono::duration<double, std::milli> duree =
            std::chrono::steady_clock::now() - debut;
        total.Noeuds += r.Bilan.NbNoeudsTotal;
        total.Millisecondes += duree.count();
        if (chaque != nullptr) {
            const TBenchPosition p{
                numero,
                r.Bilan.Profondeur,
                r.Bilan.NbNoeudsTotal,
                duree.count(),
                ScoreModerne(*c),
                TexteCoup(*pos, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion)};
            chaque(contexte, p);
        }
    }
    // A refused position leaves the loop by break, so both objects are still released here.
    DetruireChercheurModerne(c);
    DetruirePosition(pos);
    return erreur == 0;
}
