#include "position/nouvelle_partie.h"

#include <initializer_list>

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

void PositionInitiale(TSkarvolin& m) {
    // The piece table.
    m.Pieces[0] = TPiece{0, 0, 0};
    for (int32_t n = 1; n <= 16; ++n) {
        const TDepart& d = PiecesBlanches[n];
        // Black piece n + 16 stands on the same file, rank 8 for 1 and 7 for 2.
        const int32_t caseNoire = d.Case <= 8 ? d.Case + 56 : d.Case + 40;
        m.Pieces[n] = TPiece{d.Case, d.Type, ValeurType[d.Type]};
        m.Pieces[n + 16] = TPiece{caseNoire, d.Type, ValeurType[d.Type]};
    }

    // The board: ranks 3 to 6 emptied, every piece on its square.
    for (int32_t c = 17; c <= 48; ++c) m.Echiquier[c] = 0;
    for (int32_t n = 1; n <= 32; ++n) m.Echiquier[m.Pieces[n].Emplacement] = n;

    // An empty journal.
    for (int32_t p = 1; p <= NbPlies; ++p) m.Journal[p].NbEcritures = 0;

    // No move remembered.
    m.DerniereChaineMouvement.Vider();

    // Side, rights and counters.
    m.Trait = Blanc;
    m.RoquePetitBlanc = 0;
    m.RoqueGrandBlanc = 0;
    m.RoquePetitNoir = 0;
    m.RoqueGrandNoir = 0;
    m.Ply = 1;
    m.NbPieces[Blanc] = 16;
    m.NbPieces[Noir] = 16;
    m.DemiCoups = 0;
    m.PriseEnPassant = AucuneCase;
    m.Materiel = 0;
    m.RoqueFaitBlanc = 0;
    m.RoqueFaitNoir = 0;
    m.PaireFousBlanc = 1;
    m.PaireFousNoir = 1;
    m.NumeroCoupDepart = 1;

    // The key: it holds the 32 piece keys alone.
    m.CleHachage = 0;
    for (int32_t n = 1; n <= 32; ++n) m.CleHachage ^= m.ClesPieces[n][m.Pieces[n].Emplacement];

    // The key history starts with the start position.
    m.HistoriqueCles[1] = m.CleHachage;
    ConstruireBitboards(m);
}

void ViderTables(TSkarvolin& m) {
    // Only the key and the move mark a slot empty; the loop is a plain strided
    // store over 100 MB and runs at memory speed.
    for (EntreeHachage* table : {m.TableHachage, m.TableHachageQ})
        for (int32_t i = 0; i < NbEntreesTable; ++i) {
            table[i].Cle = CleVide;
            table[i].Piece = -1;
        }
    m.NbEntreesRemplies = 0;
}

void NouvellePartie(TSkarvolin& m) {
    PositionInitiale(m);
    // Both transposition tables emptied.
    ViderTables(m);
}
