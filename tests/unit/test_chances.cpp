// The win/draw/loss model of UCI_ShowWDL: per mille summing to 1000 at every
// score and phase, the same for both sides, the win chance rising with the
// score, mates certain, and the material counted as the model reads it.
#include <gtest/gtest.h>

#include "position/fen.h"
#include "position/nouvelle_partie.h"
#include "search/chances.h"
#include "search/scores.h"

namespace {

TEST(Chances, PerMilleSymmetricAndRising) {
    for (int32_t materiel : {0, 3, 20, 45, 78, 120}) {
        int32_t gainAvant = -1;
        for (int32_t score = -3000; score <= 3000; score += 7) {
            const TChances c = ChancesDuScore(score, materiel);
            const TChances oppose = ChancesDuScore(-score, materiel);
            ASSERT_TRUE(c.Gain >= 0 && c.Nulle >= 0 && c.Perte >= 0) << score << " " << materiel;
            ASSERT_EQ(c.Gain + c.Nulle + c.Perte, 1000) << score << " " << materiel;
            ASSERT_EQ(c.Gain, oppose.Perte) << score << " " << materiel;
            ASSERT_GE(c.Gain, gainAvant) << score << " " << materiel;
            gainAvant = c.Gain;
        }
        const TChances egal = ChancesDuScore(0, materiel);
        EXPECT_EQ(egal.Gain, egal.Perte);
        EXPECT_GT(egal.Nulle, egal.Gain) << materiel;  // a level score is most likely a draw
        EXPECT_EQ(ChancesDuScore(3000, materiel).Gain, 1000) << materiel;
    }
    // A rook up with pieces on the board is won; the same score with a pawn each
    // is less sure than with every piece (the fit's draws grow as material goes).
    EXPECT_GT(ChancesDuScore(500, 45).Gain, 900);
    EXPECT_GT(ChancesDuScore(500, 78).Gain, 900);
    EXPECT_LT(ChancesDuScore(150, 2).Gain, ChancesDuScore(150, 78).Gain);
    // A pawn about to queen against the bare king, as the network scores it.
    EXPECT_GT(ChancesDuScore(450, 1).Gain, 900);
}

TEST(Chances, MatesAreCertain) {
    for (int32_t materiel : {0, 78}) {
        const TChances gagne = ChancesDuScore(Mat - 1, materiel);
        const TChances perdu = ChancesDuScore(-Mat + 2, materiel);
        EXPECT_EQ(gagne.Gain, 1000);
        EXPECT_EQ(perdu.Perte, 1000);
        EXPECT_EQ(ChancesDuScore(SeuilMat, materiel).Gain, 1000);
    }
}

TEST(Chances, MaterialOfThePosition) {
    TPosition* m = CreerPosition();
    PositionInitiale(*m);
    EXPECT_EQ(MaterielChances(*m), 78);
    ASSERT_TRUE(ChargerFen(*m, "4k3/8/8/8/8/8/QQ6/4K3 w - - 0 1").empty());
    EXPECT_EQ(MaterielChances(*m), 18);
    ASSERT_TRUE(ChargerFen(*m, "4k3/pp6/8/8/8/8/3NBR2/4K3 b - - 0 1").empty());
    EXPECT_EQ(MaterielChances(*m), 2 + 3 + 3 + 5);
    DetruirePosition(m);
}

}  // namespace
