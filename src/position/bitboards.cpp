/*
 * Recomputes the current ply's sets and positional sums from zero by scanning all 64 squares.
 */
#include "position/bitboards.h"

#include "position/tables_positions.h"

void ConstruireBitboards(TPosition& pos) {
    TBitboards& b = pos.Bitboards[pos.Ply];
    b = TBitboards{};
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t n = pos.Echiquier[c];
        if (n == 0) continue;
        // Piece numbers 1 to 16 are White's, higher ones Black's.
        const int32_t side = n <= 16 ? Blanc : Noir;
        const int32_t type = pos.Pieces[n].Type;
        b.Camp[side] |= Bit(c);
        b.Types[type] |= Bit(c);
        b.Positions[side] += TableDesPositions.V[type][side][c];
    }
}
