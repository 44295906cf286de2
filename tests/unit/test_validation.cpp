// The move checker: every rule row and message, in order, from real positions.
#include "position/coups.h"
#include "position_test.h"

namespace {

// Each row sets up one position, tries one move and gives the full text expected back. The whole
// text is compared, so a move that breaks several rules also fixes which rule comes first: e1g1
// from the start is a blocked castling and a move onto its own knight, and the second must be
// reported.
struct TCasVerification {
    const char* Depart;  // moves from the start, or a FEN (holds a '/')
    // Departure square, arrival square and, for a promotion, the letter of the new piece, as in
    // a7a8n.
    const char* Coup;
    const char* Attendu;  // the checker's answer; empty when the move is played
};

// Squares count from a1 = 1 along each rank to h8 = 64, which explains the pawn rows p2, p3, p5
// and p6: a2h2 is 9 to 16, a step of 7 like the real capture b2a3, and h2a4 is 16 to 25, a step of
// 9 like a2b3, so the step alone cannot tell them apart. In the castling rows the bishop on c4
// hits f1, on f3 it hits d1, on h2 it hits g1. In the last en passant row, d5e6 empties both d5
// and e5 and opens the rank from the rook on h5 to the king on c5.
const TCasVerification Cas[] = {
    // General rules, and their order before the piece rules.
    {"", "e2e4", ""},
    {"", "e3e4", "Erreur : Deplacement non valide! Pas de piece : e3e4"},
    {"", "e2e2", "Erreur : Deplacement non valide! Depart = Arrivee : e2e2"},
    {"", "e7e5", "Erreur : essai de deplacement d'une piece adverse! : e7e5"},
    {"e2e4", "e2e4", "Erreur : Deplacement non valide! Pas de piece : e2e4"},
    {"e2e4", "d2d4", "Erreur : essai de deplacement d'une piece adverse! : d2d4"},
    {"", "e1e2", "Erreur : essai de capture d'une piece amie! : e1e2"},
    {"", "a1b2", "Erreur : essai de capture d'une piece amie! : a1b2"},
    {"", "e1g1", "Erreur : essai de capture d'une piece amie! : e1g1"},
    {"e2e4", "e8e7", "Erreur : essai de capture d'une piece amie! : e8e7"},
    // Pawns.
    {"", "e2e5", "Erreur : Deplacement non valide! 1 : e2e5"},
    {"", "e2d3", "Erreur : Deplacement non valide! 1 : e2d3"},
    {"e2e3 a7a6", "e3e5", "Erreur : Deplacement non valide! 2 : e3e5"},
    {"d2d4 a7a6 c1e3 a6a5", "e2e4", "Erreur : Deplacement non valide! 2 : e2e4"},
    {"d2d4", "e7e4", "Erreur : Deplacement non valide! 3 : e7e4"},
    {"e2e4", "e7e4", "Erreur : capture non valide! p4 : e7e4"},
    {"d2d4 e7e6 a2a3", "e6e4", "Erreur : Deplacement non valide! 4 : e6e4"},
    {"d2d4 e7e6 e2e4 a7a6 e4e5", "e7e5", "Erreur : Deplacement non valide! Pas de piece : e7e5"},
    {"e2e4 d7d5 e4e5 d5d4 g1f3", "d4d2", "Erreur : capture non valide! p4 : d4d2"},
    {"4k3/8/4p3/8/4P3/8/8/4K3 w - - 0 1", "e4e6", "Erreur : capture non valide! p1 : e4e6"},
    {"4k3/8/8/8/8/8/P6n/4K3 w - - 0 1", "a2h2", "Erreur : capture non valide! p2 : a2h2"},
    {"4k3/8/8/8/n7/8/7P/4K3 w - - 0 1", "h2a4", "Erreur : capture non valide! p3 : h2a4"},
    {"4k3/8/8/4p3/8/4P3/8/4K3 b - - 0 1", "e5e3", "Erreur : capture non valide! p4 : e5e3"},
    {"4k3/p7/8/7N/8/8/8/4K3 b - - 0 1", "a7h5", "Erreur : capture non valide! p5 : a7h5"},
    {"4k3/N6p/8/8/8/8/8/4K3 b - - 0 1", "h7a7", "Erreur : capture non valide! p6 : h7a7"},
    {"e2e4 d7d5", "e4d5", ""},
    {"a2a4 h7h6 a4a5 b7b5", "a5b6", ""},  // en passant toward the b-file
    {"h2h4 a7a6 h4h5 g7g5", "h5g6", ""},  // and from the h-file
    {"b2b4 h7h6 b4b5 a7a5", "b5a6", ""},  // en passant onto the a-file
    // Knight, bishop, rook, queen.
    {"", "b1b3", "Erreur : Deplacement non valide! 7 : b1b3"},
    {"", "b1c3", ""},
    {"", "c1c3", "Erreur : Deplacement non valide! 8 : c1c3"},
    {"", "c1e3", "Erreur : Deplacement non valide! 9 : c1e3"},
    {"d2d3 a7a6", "c1g5", ""},
    {"a2a4 a7a6", "a1b3", "Erreur : Deplacement non valide! 5 : a1b3"},
    {"", "a1a3", "Erreur : Deplacement non valide! 6 : a1a3"},
    {"a2a4 a7a6", "a1a3", ""},
    {"", "d1e3", "Erreur : Deplacement non valide! 10 : d1e3"},
    {"", "d1d3", "Erreur : Deplacement non valide! 11 : d1d3"},
    {"e2e4 a7a6", "d1h5", ""},
    // King.
    {"e2e4 a7a6", "e1e3", "Erreur : Deplacement non valide! 12 : e1e3"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1a1", "Erreur : Deplacement non valide! 13 : e1a1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g2", "Erreur : Deplacement non valide! 14 : e1g2"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f2", ""},
    // Castling, each row in order.
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", "Erreur : Petit Roque impossible 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1c1", "Erreur : Grand Roque impossible 1"},
    {"g1f3 e7e5", "e1g1", "Erreur : Petit Roque impossible 2"},
    {"d2d4 e7e5 d1d3 a7a6 c1d2 a6a5 d2c3 a5a4", "e1c1", "Erreur : Grand Roque impossible 2"},
    {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", "Erreur : Grand Roque impossible 2"},
    {"r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1", "e1g1",
     "Erreur : un roi en echec ne peut pas roquer"},
    {"r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1", "e1c1",
     "Erreur : un roi en echec ne peut pas roquer 2"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", ""},
    {"r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1", "e1g1",
     "Erreur : le roi serait en echec lors de son roque"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", ""},
    {"r3k2r/8/8/8/8/5b2/8/R3K2R w KQkq - 0 1", "e1c1",
     "Erreur : le roi serait en echec lors de son roque 2"},
    {"r3k2r/8/8/8/8/8/7b/R3K2R w KQkq - 0 1", "e1g1",
     "Erreur : le roi serait en echec a son arrivee"},
    {"r3k2r/8/8/8/8/8/3n4/R3K2R w KQkq - 0 1", "e1c1", ""},  // a knight on d2 misses d1 and c1
    {"r3k2r/8/8/8/8/8/1n6/R3K2R w KQkq - 0 1", "e1c1",
     "Erreur : le roi serait en echec lors de son roque 2"},
    {"r3k2r/8/8/8/8/8/n7/R3K2R w KQkq - 0 1", "e1c1",
     "Erreur : le roi serait en echec a son arrivee 2"},
    {"r3k2r/8/8/8/8/8/8/Rn2K2R w KQkq - 0 1", "e1c1", "Erreur : Grand Roque impossible 2"},
    {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", "e1c1", ""},  // b1 attacked but empty
    // Final test: the king stays in check, a pinned piece leaves its line.
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d1", "Erreur : le roi reste en echec!"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", "Erreur : le roi reste en echec!"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", ""},
    {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", "Erreur : le roi reste en echec!"},
    {"e2e4 f7f6 d2d4 g7g5", "d1h5", ""},
    {"e2e4 f7f6 d2d4 g7g5 d1h5", "a7a6", "Erreur : le roi reste en echec!"},
    {"4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1", "d5e6", "Erreur : le roi reste en echec!"},
    // A pawn reaching its last rank must say what it becomes.
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "Erreur : Indiquez la promotion! : a7a8"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", "Erreur : Indiquez la promotion! : a2a1"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", ""},
};

TEST_F(MoteurTest, ChaqueRegleDansSonOrdre) {
    for (const TCasVerification& c : Cas) {
        // Coordinate moves never contain a slash, so the empty string also goes to Jouer and gives
        // the starting position.
        if (std::string_view(c.Depart).find('/') != std::string_view::npos)
            Fen(c.Depart);
        else
            Jouer(c.Depart);
        // Taken after the setup and before the check, so that any difference comes from Verifier
        // alone.
        const TInstantane avant = TInstantane::De(*m);
        const std::string reponse = Verifier(c.Coup);
        EXPECT_EQ(reponse, c.Attendu) << "after '" << c.Depart << "', move " << c.Coup;
        if (reponse.empty()) {
            // An accepted move is really played, one ply further. Scalaires[1] is the ply in the
            // snapshot, so reordering those scalars breaks this line.
            EXPECT_EQ(m->Ply, avant.Scalaires[1] + 1) << c.Coup;
            EXPECT_TRUE(PositionCoherente(*m)) << c.Coup;
        } else {
            // This matters most for refusals found late, such as a pinned piece leaving its line,
            // where the answer depends on the position after the move.
            EXPECT_TRUE(TInstantane::De(*m) == avant)
                << "a refusal changed the position: " << c.Coup;
        }
    }
}

TEST_F(MoteurTest, RoqueAccepteDeplaceLaTour) {
    Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(Verifier("e1c1"), "");
    // Echiquier holds piece numbers by square, 0 for empty: the king, 16, must be on c1 and the a1
    // rook, 13, on d1, with a1 cleared.
    EXPECT_EQ(m->Echiquier[3], 16);
    EXPECT_EQ(m->Echiquier[4], 13);
    EXPECT_EQ(m->Echiquier[1], 0);
}

TEST_F(MoteurTest, PromotionSurUnCoupOrdinaireIgnoree) {
    Jouer("");
    EXPECT_EQ(Verifier("e2e4q"), "");
    // Piece 5 is the e-pawn. Its type, its value and the material balance are checked separately,
    // since a promotion wrongly applied would disturb all three.
    EXPECT_EQ(m->Pieces[5].Type, Pion);
    EXPECT_EQ(m->Pieces[5].Valeur, 100);
    EXPECT_EQ(m->Materiel, 0);
    EXPECT_EQ(Verifier("g8f6r"), "");
    // Piece 26 is the knight from g8, which the letter r must not turn into a rook.
    EXPECT_EQ(m->Pieces[26].Type, Cavalier);
    Fen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(Verifier("a7a8q"), "");
    // Square 57 is a8. The lookup goes through the board, so the test does not depend on the
    // number the FEN loader gave the pawn.
    EXPECT_EQ(m->Pieces[m->Echiquier[57]].Type, Dame);
}

TEST_F(MoteurTest, UnRefusNeLaissePasDeTrace) {
    Fen("r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1");
    // The bishop on c4 reaches f1 through d3 and e2, so the king may not cross that square.
    EXPECT_NE(Verifier("e1g1"), "");  // the trial king moves are put back
    // The same bishop reaches neither d1 nor c1. This castling passes only if the refusal before
    // it left the king on e1 and its rights intact.
    EXPECT_EQ(Verifier("e1c1"), "");
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(MoteurTest, PartieTropLongue) {
    // Knights shuffle until ply 590; from there every move is refused, the legal ones first of all.
    const char* navette[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    Jouer("");
    // Four half-moves bring both knights home, so the cycle stays legal, and repetition is no
    // ground for refusal here. ASSERT is needed: a refused move would not advance Ply and the loop
    // would never end.
    for (int32_t i = 0; m->Ply < PlyMaximum; ++i) ASSERT_EQ(Verifier(navette[i % 4]), "");
    // A new game stands at ply 1, so 589 half-moves were played. As 589 = 4 * 147 + 1, the last
    // one was g1f3 and Black is to move.
    EXPECT_EQ(m->Ply, 590);
    const TInstantane avant = TInstantane::De(*m);
    // Both g1 and e3 are empty now, so these two answers show that the length test precedes the
    // missing-piece rule.
    EXPECT_EQ(Verifier("g1f3"), "Erreur : partie trop longue! : g1f3");
    EXPECT_EQ(Verifier("e3e4"), "Erreur : partie trop longue! : e3e4");
    EXPECT_TRUE(TInstantane::De(*m) == avant);
    // Taking back the last g1f3 returns to ply 589 with the knight on g1, so the same move is
    // accepted again.
    AnnulerCoup(*m);
    EXPECT_EQ(Verifier("g1f3"), "");
}

}  // namespace
