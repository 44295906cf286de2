/*
 * Rebuilds the side and type bitboards, piece-square sums, counts and material from the piece
 * table, then compares them with what the moves have kept up to date in the position. The table
 * and the board are checked against each other first, because the later comparisons rest on them.
 * The first disagreement ends the check and is returned as text; the debug build prints it and
 * aborts.
 */
#include "position/coherence.h"

#include <cstdio>
#include <cstdlib>

#include "position/bitboards.h"
#include "position/fen.h"
#include "position/tables_positions.h"

const char* Incoherence(const TPosition& pos) {
    // Comes first because the ply later indexes Bitboards and HistoriqueCles.
    if (pos.Ply < 1 || pos.Ply > NbPlies) return "the ply is outside the per-ply arrays";
    // Piece table and board name each other.
    int32_t materiel = 0, nombre[3] = {0, 0, 0};
    TBitboards b{};
    if (pos.Pieces[0].Emplacement != 0 || pos.Pieces[0].Type != 0 || pos.Pieces[0].Valeur != 0)
        return "the empty piece changed";
    for (int32_t n = 1; n <= 32; ++n) {
        const TPiece& p = pos.Pieces[n];
        if (p.Emplacement == -1) continue;
        if (p.Emplacement < 1 || p.Emplacement > 64 || pos.Echiquier[p.Emplacement] != n)
            return "a piece is not on its square";
        // A promoted pawn keeps its number but takes a new type and value, so the value is checked
        // against the type, not the number.
        if (p.Type < Pion || p.Type > Roi || p.Valeur != ValeurType[p.Type])
            return "a piece has a wrong type or value";
        const int32_t side = n <= 16 ? Blanc : Noir;
        materiel += side == Blanc ? p.Valeur : -p.Valeur;
        ++nombre[side];
        b.Camp[side] |= Bit(p.Emplacement);
        b.Types[p.Type] |= Bit(p.Emplacement);
        b.Positions[side] += TableDesPositions.V[p.Type][side][p.Emplacement];
    }
    // The other direction: a number left behind on a departure square passes the first loop, since
    // the piece is found on its new square, and is caught here.
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t n = pos.Echiquier[c];
        if (n < 0 || n > 32 || (n != 0 && pos.Pieces[n].Emplacement != c))
            return "a square names a piece that stands elsewhere";
    }
    if (pos.Pieces[RoiBlanc].Emplacement == -1 || pos.Pieces[RoiNoir].Emplacement == -1)
        return "a king is missing";
    // The ply's bitboards.
    const TBitboards& courant = pos.Bitboards[pos.Ply];
    // Index 0 takes part too: nothing is added there, so the position must hold zero.
    for (int32_t i = 0; i < 3; ++i)
        if (courant.Camp[i] != b.Camp[i]) return "the side bitboards differ from the board";
    for (int32_t i = 0; i < 7; ++i)
        if (courant.Types[i] != b.Types[i]) return "the type bitboards differ from the board";
    if (courant.Positions[Blanc] != b.Positions[Blanc] ||
        courant.Positions[Noir] != b.Positions[Noir])
        return "the piece-square sums differ from the board";
    // Counts, material, key.
    if (nombre[Blanc] != pos.NbPieces[Blanc] || nombre[Noir] != pos.NbPieces[Noir])
        return "the piece counts differ from the board";
    if (materiel != pos.Materiel) return "the material differs from the board";
    if (CleCalculee(pos) != pos.CleHachage) return "the key differs from a fresh computation";
    if (pos.HistoriqueCles[pos.Ply] != pos.CleHachage) return "the key history is out of step";
    return nullptr;
}

#ifdef SKARVOLIN_VERIFIER
void VerifierPosition(const TPosition& pos, const char* apres) {
    const char* erreur = Incoherence(pos);
    if (erreur == nullptr) return;
    std::fprintf(stderr, "skarvolin: inconsistent position after %s at ply %d: %s\n", apres,
                 static_cast<int>(pos.Ply), erreur);
    std::abort();
}
#endif
