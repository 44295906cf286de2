/*
 * Copies a position into a flat structure that is compared byte for byte, so whatever is not
 * copied must have a fixed value.
 */
#include "instantane.h"

TInstantane TInstantane::De(const TPosition& m) {
    TInstantane s;
    std::memset(&s, 0, sizeof(s));
    std::memcpy(s.Pieces, m.Pieces, sizeof(s.Pieces));
    std::memcpy(s.Echiquier, m.Echiquier, sizeof(s.Echiquier));
    for (int32_t p = 0; p <= NbPlies; ++p) s.NbEcritures[p] = m.Journal[p].NbEcritures;
    // Keys past Ply stay zero: one left there by a move since taken back is not a difference.
    for (int32_t p = 1; p <= m.Ply; ++p) s.HistoriqueCles[p] = m.HistoriqueCles[p];
    std::memcpy(s.NbPieces, m.NbPieces, sizeof(s.NbPieces));
    const int32_t scalaires[14] = {
        m.Trait,          m.Ply,           m.RoquePetitBlanc, m.RoqueGrandBlanc, m.RoquePetitNoir,
        m.RoqueGrandNoir, m.DemiCoups,     m.PriseEnPassant,  m.RoqueFaitBlanc,  m.RoqueFaitNoir,
        m.PaireFousBlanc, m.PaireFousNoir, m.Materiel,        m.NumeroCoupDepart};
    std::memcpy(s.Scalaires, scalaires, sizeof(scalaires));
    s.CleHachage = m.CleHachage;
    return s;
}
