// The ray table, the square helpers and the random keys built with the object.
#include <gtest/gtest.h>

#include <vector>

#include "position/notation.h"
#include "position/position.h"

namespace {

// Checks the tables that CreerPosition fills in (rays, letters, mobility limits, random keys)
// against hand-written values and rules that hold across them, then the conversions between
// squares and text. The TablesTest cases share one position, built before the first and destroyed
// after the last; they only read it, so their order is free. The notation test builds its own.
class TablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { m = CreerPosition(); }
    static void TearDownTestSuite() { DetruirePosition(m); }
    static std::vector<int32_t> Cases(int32_t c, int32_t d) {
        // A ray's squares sit at indices 1 to Nombre, so the copy skips index 0.
        const TRayon& r = m->Rayons[c][d];
        return std::vector<int32_t>(r.Cases + 1, r.Cases + 1 + r.Nombre);
    }
    // Static because GoogleTest makes a new fixture object for each test.
    static TPosition* m;
};
TPosition* TablesTest::m = nullptr;

TEST_F(TablesTest, RayonsDesCasesDeReference) {
    // Squares run rank by rank from a1 = 1, so direction 2 from 29 (e4) steps by -7: 22, 15, 8.
    // The vectors compare in order, so a reordered ray fails too.
    struct {
        int32_t Case, Direction;
        std::vector<int32_t> Attendu;
    } const cas[] = {
        {1, 1, {2, 3, 4, 5, 6, 7, 8}},
        {1, 7, {9, 17, 25, 33, 41, 49, 57}},
        {1, 8, {10, 19, 28, 37, 46, 55, 64}},
        {1, 2, {}},
        {1, 3, {}},
        {1, 4, {}},
        {1, 5, {}},
        {1, 6, {}},
        {1, 9, {18, 11}},
        {64, 9, {47, 54}},
        {28, 9, {11, 18, 34, 43, 45, 38, 22, 13}},
        {29, 2, {22, 15, 8}},
        {29, 6, {36, 43, 50, 57}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Cases(c.Case, c.Direction), c.Attendu)
            << "square " << c.Case << " direction " << c.Direction;
}

TEST_F(TablesTest, RayonsCoherents) {
    for (int32_t c = 1; c <= 64; ++c)
        for (int32_t d = 1; d <= 9; ++d) {
            const TRayon& r = m->Rayons[c][d];
            EXPECT_LE(r.Nombre, d == 9 ? 8 : 7);
            // Index 9 lies past the longest list, the 8 squares of direction 9, and must stay
            // zero.
            EXPECT_EQ(r.Cases[9], 0);
            EXPECT_EQ(r.Atteint[c], 0);
            // Atteint must mark the same squares as the list: the sum catches a stray mark, the
            // lookup a missing one.
            int32_t marques = 0;
            for (int32_t s = 1; s <= 64; ++s) marques += r.Atteint[s];
            EXPECT_EQ(marques, r.Nombre);
            for (int32_t i = 1; i <= r.Nombre; ++i) EXPECT_EQ(r.Atteint[r.Cases[i]], 1);
        }
}

TEST_F(TablesTest, ColonneEtRangee) {
    // Squares 8 and 9 straddle a rank end, where a plain c % 8 would give 0 for square 8.
    EXPECT_EQ(Colonne(8), 8);
    EXPECT_EQ(Colonne(9), 1);
    EXPECT_EQ(Rangee(8), 1);
    EXPECT_EQ(Rangee(9), 2);
    EXPECT_EQ(Rangee(64), 8);
}

TEST_F(TablesTest, LettresEtDiviseurs) {
    EXPECT_EQ(std::string(m->LettresPieces + 1, 6), "PNBRQK");
    EXPECT_EQ(std::string(m->LettresColonnes + 1, 8), "abcdefgh");
    EXPECT_EQ(std::string(m->ChiffresRangees + 1, 8), "12345678");
    // Index 0 is filler; the rest follows the PNBRQK order, so the queen's 27 is 13 + 14.
    const int32_t mobilite[7] = {0, 3, 8, 13, 14, 27, 8};
    for (int32_t t = 1; t <= 6; ++t) EXPECT_EQ(m->MobiliteMax[t], mobilite[t]);
}

// Values from an independent MT19937 (seed 0) with the same draw rule: a change
// of draw order, limit or acceptance test changes them.
TEST_F(TablesTest, ClesAleatoiresEpinglees) {
    EXPECT_EQ(m->ClesPieces[1][1], 0x4be9a829eafb28a6ull);
    EXPECT_EQ(m->ClesPieces[1][2], 0x138731e5099747e1ull);
    EXPECT_EQ(m->ClesPieces[16][5], 0x0e5f2db9f71253e1ull);
    EXPECT_EQ(m->ClesPieces[32][61], 0x0a57ed6766fc8abaull);
    EXPECT_EQ(m->ClesPieces[32][64], 0x0e8dfc5c81ccbcccull);
    EXPECT_EQ(m->CleTrait, 0x2d8ea309feb01568ull);
    EXPECT_EQ(m->CleRoquePetitBlanc, 0x00097800ae9f7ea2ull);
    EXPECT_EQ(m->CleRoqueGrandBlanc, 0x48a19853ab4baa8cull);
    EXPECT_EQ(m->CleRoquePetitNoir, 0x610581206c823e75ull);
    EXPECT_EQ(m->CleRoqueGrandNoir, 0x64227254b4572764ull);
}

TEST_F(TablesTest, ClesPositivesEtIdentiquesDUnObjetALAutre) {
    // Built after the shared position, so keys that continued an earlier random sequence would
    // differ here.
    TPosition* autre = CreerPosition();
    for (int32_t n = 1; n <= 32; ++n)
        for (int32_t c = 1; c <= 64; ++c) {
            // As a signed value, a key is negative when its top bit is set.
            EXPECT_GE(static_cast<int64_t>(m->ClesPieces[n][c]), 0);
            EXPECT_EQ(m->ClesPieces[n][c], autre->ClesPieces[n][c]);
        }
    EXPECT_GT(static_cast<int64_t>(m->CleRoqueGrandNoir), 0);
    EXPECT_EQ(m->CleRoqueGrandNoir, autre->CleRoqueGrandNoir);
    DetruirePosition(autre);
}

TEST(NotationTest, CasesEtTextes) {
    // The backquote and the colon are the characters just before 'a' and just after '9'.
    const struct {
        const char* Texte;
        int32_t Case;
    } cas[] = {{"a1", 1},  {"h1", 8},  {"a8", 57}, {"h8", 64},  {"e4", 29}, {"a0", -1}, {"a9", -1},
               {"i1", -1}, {"A1", -1}, {"e", -1},  {"e44", -1}, {"", -1},   {"`1", -1}, {"h:", -1}};
    for (const auto& c : cas) EXPECT_EQ(TexteVersCase(c.Texte), c.Case) << c.Texte;
    TPosition* m = CreerPosition();
    EXPECT_EQ(CaseVersTexte(*m, 29).Vue(), "e4");
    EXPECT_EQ(CaseVersTexte(*m, -1).Vue(), "-1");
    for (int32_t c = 1; c <= 64; ++c) EXPECT_EQ(TexteVersCase(CaseVersTexte(*m, c).Vue()), c);
    // 56 is h7, 63 is g8, and piece type 2 gives a lowercase n.
    EXPECT_EQ(TexteCoup(*m, 56, 63, 2).Vue(), "h7g8n");
    EXPECT_EQ(TextePromotion(-1), "");
    EXPECT_EQ(TextePromotion(5), "q");
    DetruirePosition(m);
}

}  // namespace
