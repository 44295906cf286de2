// Leaf counts of the legal-move tree against the published reference numbers.
#include <gtest/gtest.h>

#include <string>

#include "arbre.h"
#include "position/fen.h"
#include "position/nouvelle_partie.h"

namespace {

// One row gives one test: Perft walks Profondeur plies from the position and must return exactly
// Feuilles.
struct TCasPerft {
    const char* Nom;
    const char* Fen;  // empty: the starting position set up by a new game
    int32_t Profondeur;
    uint64_t Feuilles;
};

// Depth 1 from the start gives 20: sixteen pawn moves and four knight moves. The position4 rows
// are one position with the colours swapped, so both expect 422333.
const TCasPerft CasPerft[] = {
    {"depart", "", 1, 20},
    {"depart", "", 3, 8902},
    {"depart", "", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1, 48},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 6, 11030083},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position4-miroir", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4,
     422333},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4,
     3894594},
};

class PerftTest : public ::testing::TestWithParam<TCasPerft> {};

TEST_P(PerftTest, CompteLesFeuilles) {
    const TCasPerft& cas = GetParam();
    TPosition* m = CreerPosition();
    PositionInitiale(*m);
    if (*cas.Fen != 0) {
        // A failed load leaves the test here, so Perft does not count from a position that is not
        // the row's.
        ASSERT_EQ("", ChargerFen(*m, cas.Fen)) << cas.Fen;
    }
    const uint64_t feuilles = Perft(*m, cas.Profondeur);
    // The message is built only when the counts differ, so the second walk by Division costs a
    // passing test nothing. It reads the position, which is therefore destroyed afterwards.
    EXPECT_EQ(feuilles, cas.Feuilles) << "divide:\n" << Division(*m, cas.Profondeur);
    DetruirePosition(m);
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftTest, ::testing::ValuesIn(CasPerft),
                         [](const ::testing::TestParamInfo<TCasPerft>& parametre) {
                             // The depth suffix keeps rows with the same Nom apart, as in
                             // depart_p1 and depart_p3.
                             std::string nom = std::string(parametre.param.Nom) + "_p" +
                                               std::to_string(parametre.param.Profondeur);
                             // Google Test accepts only letters, digits and underscores here:
                             // "position4-miroir" at depth 4 becomes position4_miroir_p4.
                             for (char& c : nom)
                                 if (c == '-') c = '_';
                             return nom;
                         });

}  // namespace
