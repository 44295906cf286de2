/*
 * Tests a go's limits, leaving Infini to callers.
 */
#include "search/limites.h"

bool AUneLimite(const TParametresGo& p) {
    // TempsFixe 0 counts as given; absent is -1.
    return p.TempsDonne[Blanc] || p.TempsDonne[Noir] || p.TempsFixe >= 0 || p.Profondeur > 0 ||
           p.Noeuds > 0 || p.Mat > 0;
}
