/*
 * Walks the piece table against the board, then the board against the table, so that a broken link
 * on either side is found, and compares material, counts and key with fresh values. The first
 * mismatch ends the check.
 */
#include "coherence.h"

#include "position/fen.h"

std::string IncoherencePosition(const TSkarvolin& m) {
    int32_t materiel = 0, nombre[3] = {0, 0, 0};
    for (int32_t n = 1; n <= 32; ++n) {
        const int32_t c = m.Pieces[n].Emplacement;
        // A piece at -1 is off the board and adds to neither material nor count.
        if (c == -1) continue;
        if (c < 1 || c > 64 || m.Echiquier[c] != n)
            return "piece " + std::to_string(n) + " not on its square " + std::to_string(c);
        // Numbers up to 16 count for side 1 and add their value, the others for side 2 and
        // subtract it.
        materiel += n <= 16 ? m.Pieces[n].Valeur : -m.Pieces[n].Valeur;
        ++nombre[n <= 16 ? 1 : 2];
    }
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t n = m.Echiquier[c];
        if (n < 0 || n > 32 || (n != 0 && m.Pieces[n].Emplacement != c))
            return "square " + std::to_string(c) + " names piece " + std::to_string(n);
    }
    if (m.Pieces[0].Emplacement != 0 || m.Pieces[0].Type != 0 || m.Pieces[0].Valeur != 0)
        return "the empty piece changed";
    if (materiel != m.Materiel)
        return "material " + std::to_string(m.Materiel) + " for " + std::to_string(materiel);
    if (nombre[1] != m.NbPieces[1] || nombre[2] != m.NbPieces[2])
        return "piece counts differ from the board";
    // Must precede the history check below, which uses Ply as an index.
    if (m.Ply < 1 || m.Ply > NbPlies) return "ply " + std::to_string(m.Ply) + " out of the arrays";
    if (CleCalculee(m) != m.CleHachage) return "position key differs from a fresh computation";
    if (m.HistoriqueCles[m.Ply] != m.CleHachage) return "key history out of step";
    return {};
}
