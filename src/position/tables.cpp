/*
 * Fills the fixed tables of a position: the squares reached in each direction, the board letters,
 * the mobility divisors and the random keys. ConstruireTables builds the rays, then draws the keys
 * from one generator through Cle and Tirage. Each draw advances that generator, so adding,
 * removing or reordering draws changes the keys that follow.
 */
#include "position/tables.h"

#include <random>

#include "position/bitboards.h"

namespace {

// Square m steps away from c in direction d, or 0 when it falls off the board.
int32_t CaseDansDirection(int32_t c, int32_t d, int32_t m) {
    // File and rank are tested apart because the square number alone would wrap: 8 + 1 is 9, which
    // is h1 to a2.
    const int32_t f = Colonne(c) + m * PasColonne[d];
    const int32_t r = Rangee(c) + m * PasRangee[d];
    return f >= 1 && f <= 8 && r >= 1 && r <= 8 ? c + m * PasDirection[d] : 0;
}

void ConstruireRayons(TPosition& pos) {
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t f = Colonne(c);
        const int32_t r = Rangee(c);
        for (int32_t d = 1; d <= 9; ++d) pos.Rayons[c][d] = TRayon{};
        for (int32_t d = 1; d <= 8; ++d) {
            TRayon& rayon = pos.Rayons[c][d];
            for (int32_t pas = 1; pas <= 7; ++pas) {
                const int32_t cible = CaseDansDirection(c, d, pas);
                // Once a step leaves the board the longer ones do too, so the filled slots have no
                // gap.
                if (cible == 0) continue;
                rayon.Cases[pas] = cible;
                rayon.Atteint[cible] = 1;
            }
        }
        // Knight jumps in their fixed order, appended from slot 1.
        const struct {
            // Garde holds when the jump stays on the board. From a1 only 17 and 10 pass, giving b3
            // (18) and c2 (11).
            int32_t Saut;
            bool Garde;
        } sauts[8] = {
            {-17, f >= 2 && r >= 3}, {-10, f >= 3 && r >= 2}, {6, f >= 3 && r <= 7},
            {15, f >= 2 && r <= 6},  {17, f <= 7 && r <= 6},  {10, f <= 6 && r <= 7},
            {-6, f <= 6 && r >= 2},  {-15, f <= 7 && r >= 3},
        };
        TRayon& cavalier = pos.Rayons[c][9];
        int32_t n = 0;
        for (const auto& s : sauts) {
            if (!s.Garde) continue;
            cavalier.Cases[++n] = c + s.Saut;
            cavalier.Atteint[c + s.Saut] = 1;
        }
        // Nombre counts the leading filled slots.
        for (int32_t d = 1; d <= 9; ++d) {
            TRayon& rayon = pos.Rayons[c][d];
            // The k < 9 test comes first so that the read stops at Cases[9].
            int32_t k = 0;
            while (k < 9 && rayon.Cases[k + 1] != 0) ++k;
            rayon.Nombre = k;
        }
    }
}

// A draw below the limit from two successive outputs, low word first.
uint64_t Tirage(std::mt19937& generateur, uint64_t limite) {
    // Two separate statements fix which output is the low word; within one expression the order of
    // the calls would be unspecified.
    const uint64_t g1 = generateur();
    const uint64_t g2 = generateur();
    // The mask clears the top bit of the high word, so the sum stays below 2^63 before the modulo.
    return (((g2 & 0x7FFFFFFFu) << 32) + g1) % limite;
}

// The product of two draws, modulo 2^64 (unsigned, so the wrap is defined).
uint64_t Cle(std::mt19937& generateur, uint64_t limite, bool zeroAccepte) {
    for (;;) {
        const uint64_t a = Tirage(generateur, limite);
        const uint64_t b = Tirage(generateur, limite);
        const uint64_t cle = a * b;
        // A product with its top bit set reads as negative and is drawn again, so keys stay below
        // 2^63. Zero passes only for piece keys, as XORing a zero key changes nothing.
        const int64_t signe = static_cast<int64_t>(cle);
        if (signe > 0 || (zeroAccepte && signe == 0)) return cle;
    }
}

}  // namespace

void ConstruireTables(TPosition& pos) {
    ConstruireRayons(pos);

    const char pieces[] = "PNBRQK";
    for (int32_t t = 1; t <= 6; ++t) pos.LettresPieces[t] = pieces[t - 1];
    for (int32_t i = 1; i <= 8; ++i) {
        pos.LettresColonnes[i] = static_cast<char>('a' + i - 1);
        pos.ChiffresRangees[i] = static_cast<char>('1' + i - 1);
    }

    for (int32_t t = 1; t <= 6; ++t) pos.MobiliteMax[t] = DiviseurMobilite[t];

    // The constant seed gives the same keys in every run.
    std::mt19937 generateur(0);
    for (int32_t n = 1; n <= 32; ++n)
        for (int32_t c = 1; c <= 64; ++c) pos.ClesPieces[n][c] = Cle(generateur, 4294967294u, true);
    pos.CleTrait = Cle(generateur, 4294967293u, false);
    pos.CleRoquePetitBlanc = Cle(generateur, 4294967293u, false);
    pos.CleRoqueGrandBlanc = Cle(generateur, 4294967293u, false);
    pos.CleRoquePetitNoir = Cle(generateur, 4294967293u, false);
    pos.CleRoqueGrandNoir = Cle(generateur, 4294967293u, false);
    // PositionInitiale restores the four right keys from these copies.
    pos.ClesRoqueDeBase[0] = pos.CleRoquePetitBlanc;
    pos.ClesRoqueDeBase[1] = pos.CleRoqueGrandBlanc;
    pos.ClesRoqueDeBase[2] = pos.CleRoquePetitNoir;
    pos.ClesRoqueDeBase[3] = pos.CleRoqueGrandNoir;
}
