/*
 * Gathers a modern search request from its arguments; drapeaux is kept as a pointer, so the flags
 * must outlive it.
 */
#include "commands/go_complet.h"

TDemandeModerne DemandeModerne(const TPosition& pos, const TParametresGo& p, int32_t margeCoup,
                               const TDrapeaux* drapeaux) {
    TDemandeModerne d{};
    d.Go = p;
    d.Trait = pos.Trait;
    d.Drapeaux = drapeaux;
    d.Marge = margeCoup;
    return d;
}
