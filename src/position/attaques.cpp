#include "position/attaques.h"

bool RoiEnEchec(const TSkarvolin& m, int32_t side) {
    // 1. The king's square; own pieces are 1..16 for white, 17..32 for black.
    const int32_t roi = side == Blanc ? RoiBlanc : RoiNoir;
    const int32_t k = m.Pieces[roi].Emplacement;
    const auto ennemi = [side](int32_t n) { return side == Blanc ? n > 16 : n >= 1 && n <= 16; };

    // 2. Knights. A knight on e attacks K exactly when e is a knight's jump from K,
    // so looking at the jumps from K finds the same knights as walking the pieces.
    const TRayon& sauts = m.Rayons[k][9];
    for (int32_t i = 1; i <= sauts.Nombre; ++i) {
        const int32_t n = m.Echiquier[sauts.Cases[i]];
        if (n != 0 && ennemi(n) && m.Pieces[n].Type == Cavalier) return true;
    }

    // 3. Rays, nearest square first; the first piece met decides the direction.
    const int32_t diagPion1 = side == Blanc ? 6 : 2;
    const int32_t diagPion2 = side == Blanc ? 8 : 4;
    for (int32_t d = 1; d <= 8; ++d) {
        const TRayon& rayon = m.Rayons[k][d];
        const bool orthogonal = (d & 1) != 0;
        for (int32_t j = 1; j <= rayon.Nombre; ++j) {
            const int32_t n = m.Echiquier[rayon.Cases[j]];
            if (n == 0) continue;
            if (!ennemi(n)) break;
            switch (m.Pieces[n].Type) {
                case Dame:
                    return true;
                case Tour:
                    if (orthogonal) return true;
                    break;
                case Fou:
                    if (!orthogonal) return true;
                    break;
                case Pion:
                    if (j == 1 && (d == diagPion1 || d == diagPion2)) return true;
                    break;
                case Roi:
                    if (j == 1) return true;
                    break;
                default:
                    break;
            }
            break;
        }
    }

    // 4.
    return false;
}
