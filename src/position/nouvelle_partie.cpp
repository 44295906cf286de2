#include "position/nouvelle_partie.h"

#include "position/bitboards.h"

namespace {

struct TDepart {
    int32_t Case, Type;
};

// Squares and types of pieces 1..16; black mirrors them on ranks 7 and 8.
constexpr TDepart PiecesBlanches[17] = {
    {0, 0}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
    {2, 2}, {7, 2}, {3, 3},  {6, 3},  {1, 4},  {8, 4},  {4, 5},  {5, 6},
};

}  // namespace

void PositionInitiale(TPosition& pos) {
    // The piece table.
    pos.Pieces[0] = TPiece{0, 0, 0};
    for (int32_t n = 1; n <= 16; ++n) {
        const TDepart& d = PiecesBlanches[n];
        // Black piece n + 16 stands on the same file, rank 8 for 1 and 7 for 2.
        const int32_t caseNoire = d.Case <= 8 ? d.Case + 56 : d.Case + 40;
        pos.Pieces[n] = TPiece{d.Case, d.Type, ValeurType[d.Type]};
        pos.Pieces[n + 16] = TPiece{caseNoire, d.Type, ValeurType[d.Type]};
    }

    // The board: ranks 3 to 6 emptied, every piece on its square.
    for (int32_t c = 17; c <= 48; ++c) pos.Echiquier[c] = 0;
    for (int32_t n = 1; n <= 32; ++n) pos.Echiquier[pos.Pieces[n].Emplacement] = n;

    // An empty journal.
    for (int32_t p = 1; p <= NbPlies; ++p) pos.Journal[p].NbEcritures = 0;

    // Side, rights and counters.
    pos.Trait = Blanc;
    pos.RoquePetitBlanc = 0;
    pos.RoqueGrandBlanc = 0;
    pos.RoquePetitNoir = 0;
    pos.RoqueGrandNoir = 0;
    pos.Ply = 1;
    pos.NbPieces[Blanc] = 16;
    pos.NbPieces[Noir] = 16;
    pos.DemiCoups = 0;
    pos.PriseEnPassant = AucuneCase;
    pos.Materiel = 0;
    pos.RoqueFaitBlanc = 0;
    pos.RoqueFaitNoir = 0;
    pos.PaireFousBlanc = 1;
    pos.PaireFousNoir = 1;
    pos.NumeroCoupDepart = 1;
    pos.RoqueSurTour = 0;
    pos.CleRoquePetitBlanc = pos.ClesRoqueDeBase[0];
    pos.CleRoqueGrandBlanc = pos.ClesRoqueDeBase[1];
    pos.CleRoquePetitNoir = pos.ClesRoqueDeBase[2];
    pos.CleRoqueGrandNoir = pos.ClesRoqueDeBase[3];

    // The key: it holds the 32 piece keys alone.
    pos.CleHachage = 0;
    for (int32_t n = 1; n <= 32; ++n)
        pos.CleHachage ^= pos.ClesPieces[n][pos.Pieces[n].Emplacement];

    // The key history starts with the start position.
    pos.HistoriqueCles[1] = pos.CleHachage;
    ConstruireBitboards(pos);
}
