// The bitboard masks and slider attacks against square-by-square walks on the
// mailbox rays: every square, random boards.
#include <gtest/gtest.h>

#include <random>

#include "position/bitboards.h"
#include "position/position.h"

namespace {

// The position serves here for its Rayons tables alone, the reference for Masques and for the
// attack functions.
class BitboardsTest : public ::testing::Test {
protected:
    void SetUp() override { m = CreerPosition(); }
    void TearDown() override { DetruirePosition(m); }

    // The squares a slider on c reaches in direction d, walking the mailbox ray.
    uint64_t Marche(int32_t c, int32_t d, uint64_t occupees) const {
        uint64_t atteintes = 0;
        const TRayon& rayon = m->Rayons[c][d];
        for (int32_t i = 1; i <= rayon.Nombre; ++i) {
            atteintes |= Bit(rayon.Cases[i]);
            // The blocker's square is already in the set, since a slider attacks it; the squares
            // behind it are not.
            if ((occupees & Bit(rayon.Cases[i])) != 0) break;
        }
        return atteintes;
    }

    TPosition* m = nullptr;
};

TEST_F(BitboardsTest, MasquesDesRayonsEtDesSauts) {
    for (int32_t c = 1; c <= 64; ++c) {
        uint64_t roi = 0, cavalier = 0;
        for (int32_t d = 1; d <= 8; ++d) {
            EXPECT_EQ(Masques.Rayon[c][d], Marche(c, d, 0)) << c << " " << d;
            // The first square of each ray is a king step; a ray that is empty at the board's edge
            // adds none.
            if (m->Rayons[c][d].Nombre != 0) roi |= Bit(m->Rayons[c][d].Cases[1]);
            // Between c and each square of the ray: the squares walked before it.
            uint64_t avant = 0;
            for (int32_t i = 1; i <= m->Rayons[c][d].Nombre; ++i) {
                const int32_t cible = m->Rayons[c][d].Cases[i];
                // Checked before cible joins avant, and in both orders because Entre must be
                // symmetric. From a1 towards h1, b1 expects nothing, c1 expects b1, and d1 expects
                // b1 and c1.
                EXPECT_EQ(Masques.Entre[c][cible], avant) << c << " " << cible;
                EXPECT_EQ(Masques.Entre[cible][c], avant) << c << " " << cible;
                avant |= Bit(cible);
            }
        }
        // Ray 9 holds the knight's jumps, so all its squares count, not just the first.
        for (int32_t i = 1; i <= m->Rayons[c][9].Nombre; ++i)
            cavalier |= Bit(m->Rayons[c][9].Cases[i]);
        EXPECT_EQ(Masques.Roi[c], roi) << c;
        EXPECT_EQ(Masques.Cavalier[c], cavalier) << c;
        EXPECT_EQ(RangeeCase(c), Rangee(c));
        EXPECT_EQ(ColonneCase(c), Colonne(c));
    }
}

TEST_F(BitboardsTest, AttaquesDesGlisseursSurDesEchiquiersAleatoires) {
    // The fixed seed gives the same boards in every run, so a failure can be repeated.
    std::mt19937_64 hasard(7);
    for (int32_t essai = 0; essai < 400; ++essai) {
        // Sparse and crowded boards alike.
        uint64_t occupees = hasard();
        // Each AND halves the expected number of occupied squares: about 32, 16 or 8 according to
        // essai % 3.
        if (essai % 3 == 1) occupees &= hasard();
        if (essai % 3 == 2) occupees &= hasard() & hasard();
        for (int32_t c = 1; c <= 64; ++c) {
            uint64_t fou = 0, tour = 0;
            for (int32_t d : DirectionsFou) {
                // Each diagonal is compared alone before the union, which tells a wrong ray from a
                // wrong combination of rays.
                EXPECT_EQ(AttaquesRayon(c, d, occupees), Marche(c, d, occupees));
                fou |= Marche(c, d, occupees);
            }
            for (int32_t d : DirectionsTour) tour |= Marche(c, d, occupees);
            // ASSERT ends the test at the first wrong union; with 400 boards of 64 squares, EXPECT
            // could print thousands of failures.
            ASSERT_EQ(AttaquesFou(c, occupees), fou) << "square " << c << " board " << occupees;
            ASSERT_EQ(AttaquesTour(c, occupees), tour) << "square " << c << " board " << occupees;
        }
    }
}

}  // namespace
