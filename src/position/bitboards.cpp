#include "position/bitboards.h"

#include "position/tables_positions.h"

void ConstruireBitboards(TSkarvolin& m) {
    TBitboards& b = m.Bitboards[m.Ply];
    b = TBitboards{};
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t n = m.Echiquier[c];
        if (n == 0) continue;
        const int32_t side = n <= 16 ? Blanc : Noir;
        const int32_t type = m.Pieces[n].Type;
        b.Camp[side] |= Bit(c);
        b.Types[type] |= Bit(c);
        b.Positions[side] += TableDesPositions.V[type][side][c];
    }
}
