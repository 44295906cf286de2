// Bitboards: bit c - 1 stands for square c (a1 = 1 ... h8 = 64). The per-ply
// sets of TPosition::Bitboards follow the board; the masks below never change.
#pragma once

#include <cstdint>

#include "position/position.h"

// [direction 1..8] the file and rank steps of each ray: east, south-east, south,
// south-west, west, north-west, north, north-east (clockwise from east), and the
// step in square numbers. The one table of directions: Rayons is built from it.
inline constexpr int32_t PasColonne[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int32_t PasRangee[9] = {0, 0, -1, -1, -1, 0, 1, 1, 1};
inline constexpr int32_t PasDirection[9] = {0, 1, -7, -8, -9, -1, 7, 8, 9};
static_assert([] {
    for (int32_t d = 1; d <= 8; ++d)
        if (PasDirection[d] != PasColonne[d] + 8 * PasRangee[d]) return false;
    return true;
}());

// Directions in the order each piece's moves are listed.
inline constexpr int32_t DirectionsTour[4] = {5, 1, 7, 3};
inline constexpr int32_t DirectionsFou[4] = {8, 2, 4, 6};
inline constexpr int32_t DirectionsDame[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// File and rank of a square 1..64 by a mask and a shift (Colonne and Rangee
// also take other numbers, and pay for the signed division).
constexpr int32_t ColonneCase(int32_t c) {
    return ((c - 1) & 7) + 1;
}
constexpr int32_t RangeeCase(int32_t c) {
    return ((c - 1) >> 3) + 1;
}

constexpr uint64_t Bit(int32_t c) {
    return uint64_t{1} << (c - 1);
}

// Directions whose squares have increasing numbers: the nearest is the lowest bit.
constexpr bool Croissante(int32_t d) {
    return PasDirection[d] > 0;
}

// The square of the lowest and of the highest bit of a non-empty set.
inline int32_t PremiereCase(uint64_t b) {
    return __builtin_ctzll(b) + 1;
}
inline int32_t DerniereCase(uint64_t b) {
    return 64 - __builtin_clzll(b);
}
inline int32_t Compte(uint64_t b) {
    return __builtin_popcountll(b);
}

struct TMasques {
    uint64_t Rayon[65][9];        // [square][direction] squares of the ray, the square excluded
    uint64_t Entre[65][65];       // [a][b] squares strictly between two aligned squares, else 0
    uint64_t Cavalier[65];        // [square] knight jumps
    uint64_t Roi[65];             // [square] neighbours
    uint64_t PionAttaque[3][65];  // [side][square] where a pawn of the other side attacks
                                  // a king of side standing on the square
    uint64_t Diagonales[65];      // [square] both diagonals, the square excluded
    uint64_t Orthogonales[65];    // [square] rank and file, the square excluded
    uint64_t Lignes[65][3];       // [square] north-east diagonal, north-west diagonal and
                                  // file through the square, the square excluded
};

constexpr TMasques ConstruireMasques() {
    TMasques t{};
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t f = (c - 1) % 8, r = (c - 1) / 8;
        for (int32_t d = 1; d <= 8; ++d) {
            uint64_t passe = 0;
            for (int32_t k = 1; k <= 7; ++k) {
                const int32_t ff = f + k * PasColonne[d], rr = r + k * PasRangee[d];
                if (ff < 0 || ff > 7 || rr < 0 || rr > 7) break;
                const int32_t cible = rr * 8 + ff + 1;
                t.Entre[c][cible] = passe;
                passe |= Bit(cible);
            }
            t.Rayon[c][d] = passe;
            if ((d & 1) != 0)
                t.Orthogonales[c] |= passe;
            else
                t.Diagonales[c] |= passe;
            if (passe != 0) t.Roi[c] |= Bit(c + PasDirection[d]);
        }
        t.Lignes[c][0] = t.Rayon[c][8] | t.Rayon[c][4];
        t.Lignes[c][1] = t.Rayon[c][6] | t.Rayon[c][2];
        t.Lignes[c][2] = t.Rayon[c][7] | t.Rayon[c][3];
        constexpr int32_t sauts[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                         {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& s : sauts) {
            const int32_t ff = f + s[0], rr = r + s[1];
            if (ff >= 0 && ff <= 7 && rr >= 0 && rr <= 7) t.Cavalier[c] |= Bit(rr * 8 + ff + 1);
        }
        // A white king on c is attacked by black pawns on c + 7 and c + 9; a black
        // king by white pawns on c - 9 and c - 7 (files permitting).
        if (r < 7 && f > 0) t.PionAttaque[Blanc][c] |= Bit(c + 7);
        if (r < 7 && f < 7) t.PionAttaque[Blanc][c] |= Bit(c + 9);
        if (r > 0 && f > 0) t.PionAttaque[Noir][c] |= Bit(c - 9);
        if (r > 0 && f < 7) t.PionAttaque[Noir][c] |= Bit(c - 7);
    }
    return t;
}

inline constexpr TMasques Masques = ConstruireMasques();

// The squares a slider on c reaches in direction d, up to and with the first
// occupied square.
inline uint64_t AttaquesRayon(int32_t c, int32_t d, uint64_t occupees) {
    const uint64_t rayon = Masques.Rayon[c][d];
    const uint64_t bloqueurs = rayon & occupees;
    if (bloqueurs == 0) return rayon;
    const int32_t b = Croissante(d) ? PremiereCase(bloqueurs) : DerniereCase(bloqueurs);
    return rayon ^ Masques.Rayon[b][d];
}

// The squares a slider on c reaches along a diagonal or a file, both ways at
// once: seen from c, the first blocker above is found by subtracting twice c's
// bit from the line's occupied squares, the first one below the same way with
// the ranks reversed (a byte swap reverses the ranks, and keeps a diagonal or a
// file a line). Ranks are not such lines: they go by AttaquesRayon.
inline uint64_t AttaquesLigne(int32_t c, uint64_t occupees, uint64_t ligne) {
    const uint64_t s = Bit(c);
    const uint64_t o = occupees & ligne;
    const uint64_t montant = o - 2 * s;
    const uint64_t descendant = __builtin_bswap64(__builtin_bswap64(o) - 2 * __builtin_bswap64(s));
    return (montant ^ descendant) & ligne;
}
inline uint64_t AttaquesFou(int32_t c, uint64_t occupees) {
    return AttaquesLigne(c, occupees, Masques.Lignes[c][0]) |
           AttaquesLigne(c, occupees, Masques.Lignes[c][1]);
}
inline uint64_t AttaquesTour(int32_t c, uint64_t occupees) {
    return AttaquesLigne(c, occupees, Masques.Lignes[c][2]) | AttaquesRayon(c, 1, occupees) |
           AttaquesRayon(c, 5, occupees);
}

inline uint64_t Occupees(const TBitboards& b) {
    return b.Camp[Blanc] | b.Camp[Noir];
}

// Whether a square is attacked by the pieces of `ennemis` (a subset of the
// other side's squares) on a board whose occupied squares are `occupees`; side
// is the side of the king that would stand on c.
inline bool CaseAttaquee(const TBitboards& b, int32_t c, int32_t side, uint64_t occupees,
                         uint64_t ennemis) {
    if ((Masques.Cavalier[c] & b.Types[Cavalier] & ennemis) != 0) return true;
    if ((Masques.PionAttaque[side][c] & b.Types[Pion] & ennemis) != 0) return true;
    if ((Masques.Roi[c] & b.Types[Roi] & ennemis) != 0) return true;
    for (uint64_t s = Masques.Diagonales[c] & (b.Types[Fou] | b.Types[Dame]) & ennemis; s != 0;
         s &= s - 1)
        if ((Masques.Entre[c][PremiereCase(s)] & occupees) == 0) return true;
    for (uint64_t s = Masques.Orthogonales[c] & (b.Types[Tour] | b.Types[Dame]) & ennemis; s != 0;
         s &= s - 1)
        if ((Masques.Entre[c][PremiereCase(s)] & occupees) == 0) return true;
    return false;
}

// Builds the current ply's bitboards from Echiquier and the piece types. Anything
// that edits the board outside JouerCoup ends with this.
void ConstruireBitboards(TPosition& pos);
