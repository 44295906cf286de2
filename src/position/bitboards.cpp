#include "position/bitboards.h"

void ConstruireBitboards(TSkarvolin& m) {
    TBitboards& b = m.Bitboards[m.Ply];
    b = TBitboards{};
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t n = m.Echiquier[c];
        if (n == 0) continue;
        b.Camp[n <= 16 ? Blanc : Noir] |= Bit(c);
        b.Types[m.Pieces[n].Type] |= Bit(c);
    }
}
