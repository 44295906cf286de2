// The static evaluation: its terms on positions worked out by hand.
#include "eval/classic/evaluation.h"
#include "position_test.h"

namespace {

using EvaluationTest = MoteurTest;

TEST_F(EvaluationTest, DepartNulPourLesDeuxCamps) {
    Jouer("");
    EXPECT_EQ(Evaluer(*m), 0);
    m->Trait = Noir;
    EXPECT_EQ(Evaluer(*m), 0);
}

// After 1.e4, black to move at ply 2: mobility (162 - 327) / 4 = -41, squares
// (-102 + 77) / 4 = -6, shelter (5 - 3) / 2 = 1, the rest cancels.
TEST_F(EvaluationTest, ApresE4ToutesLesTermesALaMain) {
    Jouer("e2e4");
    EXPECT_EQ(Mobilite(*m, 9), 81);
    EXPECT_EQ(Mobilite(*m, 10), 121);
    EXPECT_EQ(Mobilite(*m, 11), 0);
    EXPECT_EQ(Mobilite(*m, 12), 125);
    EXPECT_EQ(Mobilite(*m, 13), 0);
    EXPECT_EQ(Evaluer(*m), -46);
}

// A lone rook: mobility 500 x 10 div 14 = 357, a quarter of it, and the material.
TEST_F(EvaluationTest, TourSeuleEtRegleDesPiecesMineures) {
    Fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(Mobilite(*m, 13), 357);
    EXPECT_EQ(Evaluer(*m), 89 + 500);
    m->Trait = Noir;
    EXPECT_EQ(Evaluer(*m), -89 - 500);

    // King and knight against a king: a positive score becomes -25 for the knight's side only.
    Fen("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    EXPECT_EQ(Evaluer(*m), -25);
    m->Trait = Noir;
    EXPECT_EQ(Evaluer(*m), -348);
}

TEST_F(EvaluationTest, CinquanteCoupsExactement) {
    Fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const struct { int32_t DemiCoups, Attendu; } cas[] = {{99, 589}, {100, -25}, {101, 589}};
    for (const auto& c : cas) {
        m->DemiCoups = c.DemiCoups;
        EXPECT_EQ(Evaluer(*m), c.Attendu) << c.DemiCoups;
    }
}

TEST_F(EvaluationTest, AvancementDesPionsEtPionsDoubles) {
    // While both sides keep their 16 pieces the pawns' ranks add nothing.
    Jouer("e2e4 e7e5 d2d4 d7d5 f2f4 f7f5");
    EXPECT_EQ(Evaluer(*m), 0);
    // Two pawns on the e-file: P = 4, (4 div 2) x 25 = 50; advance with 13 pieces
    // gone, each pawn divided apart: 2 x 13 div 2 + 3 x 13 div 2 = 13 + 19; squares
    // (-12 + 10) / 4 = 0; material 200.
    Fen("4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");
    EXPECT_EQ(Evaluer(*m), 32 - 50 + 200);
}

TEST_F(EvaluationTest, TablesDesPositions) {
    EXPECT_EQ(TablePositions[Cavalier][Blanc][1], -60);
    EXPECT_EQ(TablePositions[Cavalier][Noir][1], -60);
    EXPECT_EQ(TablePositions[Cavalier][Noir][57], -60);
    EXPECT_EQ(TablePositions[Fou][Blanc][32], -50);  // h4
    EXPECT_EQ(TablePositions[Fou][Blanc][25], -5);   // a4
    EXPECT_EQ(TablePositions[Fou][Noir][40], -50);   // h5 mirrors h4
    EXPECT_EQ(TablePositions[Pion][Blanc][52], 70);  // d7
    EXPECT_EQ(TablePositions[Pion][Noir][12], 70);   // d2 for black
    EXPECT_EQ(TablePositions[Tour][Blanc][4], 5);
    EXPECT_EQ(TablePositions[Dame][Blanc][1], -20);
    for (int32_t c = 1; c <= 64; ++c) EXPECT_EQ(TablePositions[Roi][Blanc][c], 0);
}

// White keeps its seven pieces, black has only its king: only black's shelter
// (-5, nothing around e8) counts, (0 x 1 - 1 x -5) / 2 = 2. Mobility 927 / 4 = 231,
// squares -90 / 4 = -22, advance 2 x 7 div 2 = 7, material 3375, bishop pair 45.
TEST_F(EvaluationTest, AbriSeulementFaceAUneArmeeComplete) {
    Fen("4k3/8/8/8/8/8/4P3/RNBQKBNR w - - 0 1");
    EXPECT_EQ(Evaluer(*m), 231 - 22 + 2 + 7 + 3375 + 45);
}

}  // namespace
