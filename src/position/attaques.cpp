#include "position/attaques.h"

namespace {

// Whether an enemy piece of a given type, first met on a ray out of the king's
// square, attacks the king: [side tested][direction][type], for the square next
// to the king and for the squares further out. Pawns attack only from the two
// diagonal neighbours on their own side; kings only from next door.
struct TAttaquesRayon {
    bool Voisin[3][9][7];
    bool Loin[3][9][7];
};

constexpr TAttaquesRayon ConstruireAttaques() {
    TAttaquesRayon t{};
    for (int32_t side = 1; side <= 2; ++side)
        for (int32_t d = 1; d <= 8; ++d) {
            const bool orthogonal = (d & 1) != 0;
            for (int32_t type = 1; type <= 6; ++type) {
                const bool glisse =
                    type == Dame || (type == Tour && orthogonal) || (type == Fou && !orthogonal);
                const bool pion =
                    type == Pion && (side == Blanc ? d == 6 || d == 8 : d == 2 || d == 4);
                t.Loin[side][d][type] = glisse;
                t.Voisin[side][d][type] = glisse || pion || type == Roi;
            }
        }
    return t;
}

constexpr TAttaquesRayon Attaques = ConstruireAttaques();

}  // namespace

bool RoiEnEchec(const TSkarvolin& m, int32_t side) {
    // 1. The king's square; own pieces are 1..16 for white, 17..32 for black.
    const int32_t k = m.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    const uint32_t premierAmi = side == Blanc ? 1 : 17;
    const auto ami = [premierAmi](int32_t n) { return static_cast<uint32_t>(n) - premierAmi < 16; };

    // 2. Knights. A knight on e attacks K exactly when e is a knight's jump from K,
    // so looking at the jumps from K finds the same knights as walking the pieces.
    const TRayon& sauts = m.Rayons[k][9];
    for (int32_t i = 1; i <= sauts.Nombre; ++i) {
        const int32_t n = m.Echiquier[sauts.Cases[i]];
        if (n != 0 && !ami(n) && m.Pieces[n].Type == Cavalier) return true;
    }

    // 3. Rays, nearest square first; the first piece met decides the direction:
    // an own piece shields it, an enemy piece attacks or blocks by its type.
    for (int32_t d = 1; d <= 8; ++d) {
        const TRayon& rayon = m.Rayons[k][d];
        const int32_t nombre = rayon.Nombre;
        if (nombre == 0) continue;
        int32_t n = m.Echiquier[rayon.Cases[1]];
        if (n != 0) {
            if (!ami(n) && Attaques.Voisin[side][d][m.Pieces[n].Type]) return true;
            continue;
        }
        for (int32_t j = 2; j <= nombre; ++j) {
            n = m.Echiquier[rayon.Cases[j]];
            if (n == 0) continue;
            if (!ami(n) && Attaques.Loin[side][d][m.Pieces[n].Type]) return true;
            break;
        }
    }

    // 4.
    return false;
}
