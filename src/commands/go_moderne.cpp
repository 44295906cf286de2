/*
 * Copies the limits of a parsed "go" into a search request, keeping only the clock of the side to
 * move.
 */
#include "commands/go_moderne.h"

TDemandeModerne DemandeModerne(const TPosition& pos, const TParametresGo& p, int32_t margeCoup,
                               const TDrapeaux* drapeaux) {
    TDemandeModerne d{};
    const int32_t propre = pos.Trait;
    d.Horloge = p.TempsDonne[propre];
    d.Temps = p.Temps[propre];
    d.Increment = p.Increment[propre];
    d.CoupsRestants = p.CoupsRestants;
    d.TempsFixe = p.TempsFixe;
    d.Profondeur = p.Profondeur;
    d.Noeuds = p.Noeuds;
    d.Mat = p.Mat;
    // A "go" without any limit counts as infinite, so the search runs until it is stopped.
    d.Infini = p.Infini || !AUneLimite(p);
    d.Ponder = p.Ponder;
    d.Drapeaux = drapeaux;
    d.Marge = margeCoup;
    d.NbCoupsRacine = p.NbCoupsRacine;
    for (int32_t k = 1; k <= p.NbCoupsRacine; ++k) d.CoupsRacine[k] = p.CoupsRacine[k];
    return d;
}
