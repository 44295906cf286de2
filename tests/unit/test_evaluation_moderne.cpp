// The tapered evaluation: its trace against the evaluation, colour and side
// symmetry, pawn-structure and shelter coefficients worked out by hand, and the
// endgame scales.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "eval/modern/evaluation.h"
#include "eval/modern/poids.h"
#include "position_test.h"

namespace {

using EvaluationModerneTest = MoteurTest;

// Openings, middlegames with castled and uncastled kings, passed pawns, open
// files, hanging pieces, endings of every kind of scaling, and extreme material.
const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2r3k1/1q3ppp/p2p4/1p1Pp3/4P1n1/1P3N2/P1Q2PPP/2R3K1 b - - 3 24",
    "6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - - 0 1",
    "8/2k5/8/1P1P4/8/8/5K2/8 b - - 0 1",
    "4k3/8/8/8/1p1P4/8/2P5/4K3 w - - 0 1",
    "r4rk1/1pp2ppp/8/3n4/8/1B3N2/PPP2PPP/R4RK1 w - - 0 1",
    "3q2k1/5ppp/8/8/2N5/8/5PPP/3R2K1 w - - 0 1",
    "8/7k/3b4/8/2B5/4K3/5P2/8 w - - 0 1",
    "8/7k/3b4/2P5/2B5/4K3/8/3R4 b - - 0 1",
    "8/8/4k3/8/8/3NK3/8/8 w - - 0 1",
    "8/8/4k3/8/8/3RK3/8/2n5 b - - 0 1",
    "8/8/4k3/8/8/3QK3/8/8 w - - 0 1",
    "1k6/ppp5/8/8/8/8/5PPP/4R1K1 w - - 0 1",
    "4k3/P7/8/8/8/8/7p/4K3 w - - 0 1",
    // Nine queens: the largest sums the halves of a packed score must hold.
    "k7/8/8/QQQQQQQQ/8/8/8/Q3K3 b - - 0 1",
};

// The colour-flipped mirror of a FEN: ranks reversed, colours swapped.
std::string Miroir(const std::string& fen) {
    std::vector<std::string> champs;
    size_t debut = 0;
    while (debut <= fen.size()) {
        const size_t fin = std::min(fen.find(' ', debut), fen.size());
        champs.push_back(fen.substr(debut, fin - debut));
        debut = fin + 1;
    }
    std::vector<std::string> rangees;
    debut = 0;
    for (size_t i = 0; i <= champs[0].size(); ++i)
        if (i == champs[0].size() || champs[0][i] == '/') {
            rangees.push_back(champs[0].substr(debut, i - debut));
            debut = i + 1;
        }
    std::string placement;
    for (size_t r = rangees.size(); r-- > 0;) {
        for (char ch : rangees[r])
            placement += std::isupper(static_cast<unsigned char>(ch))
                             ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (r != 0) placement += '/';
    }
    std::string roques;
    for (char ch : champs[2])
        roques += ch == '-' ? ch
                  : std::isupper(static_cast<unsigned char>(ch))
                      ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Upper-case rights first, as a FEN writes them.
    std::stable_sort(roques.begin(), roques.end(), [](char a, char b) {
        return std::isupper(static_cast<unsigned char>(a)) >
               std::isupper(static_cast<unsigned char>(b));
    });
    std::string ep = champs[3];
    if (ep != "-") ep[1] = static_cast<char>('1' + '8' - ep[1]);
    return placement + (champs[1] == "w" ? " b " : " w ") + roques + " " + ep + " " + champs[4] +
           " " + champs[5];
}

// Files reversed (positions without castling rights only).
std::string MiroirColonnes(const std::string& fen) {
    const size_t espace = fen.find(' ');
    std::string placement, rangee;
    for (size_t i = 0; i <= espace; ++i) {
        if (i == espace || fen[i] == '/') {
            std::reverse(rangee.begin(), rangee.end());
            placement += rangee;
            if (i != espace) placement += '/';
            rangee.clear();
        } else {
            rangee += fen[i];
        }
    }
    return placement + fen.substr(espace);
}

int32_t DepuisTrace(const TTraceEvaluation& t, int32_t trait) {
    int32_t mg = 0, eg = 0;
    for (int32_t i = 0; i < NbPoids; ++i) {
        mg += Poids[i].Mg * t.Coef[i];
        eg += Poids[i].Eg * t.Coef[i];
    }
    const int32_t v = MelangerPhases(mg, eg, t.Phase, t.EchelleBlanc, t.EchelleNoir);
    return trait == Blanc ? v : -v;
}

// Every term of the evaluation is in the trace: the weights times the
// coefficients give the evaluation back exactly, with either side to move.
TEST_F(EvaluationModerneTest, LaTraceRedonneLEvaluation) {
    TTraceEvaluation t;
    for (const char* fen : Positions) {
        for (const std::string& f : {std::string(fen), Miroir(fen)}) {
            Fen(f);
            TracerEvaluation(*m, t);
            EXPECT_EQ(DepuisTrace(t, m->Trait), EvaluerModerne(*m)) << f;
        }
    }
}

// A position and its colour-flipped mirror score the same for the side to move;
// without castling rights, so does the position with its files reversed.
TEST_F(EvaluationModerneTest, SymetriesDesCouleursEtDesColonnes) {
    for (const char* fen : Positions) {
        Fen(fen);
        const int32_t v = EvaluerModerne(*m);
        Fen(Miroir(fen));
        EXPECT_EQ(EvaluerModerne(*m), v) << fen;
        const std::string f(fen);
        const size_t roques = f.find(' ', f.find(' ') + 1) + 1;
        if (f.compare(roques, 4, "- - ") == 0) {
            Fen(MiroirColonnes(fen));
            EXPECT_EQ(EvaluerModerne(*m), v) << MiroirColonnes(fen);
        }
    }
}

// Coefficients worked out by hand, white's minus black's.
TEST_F(EvaluationModerneTest, CoefficientsDesPionsEtDeLAbri) {
    struct TCas {
        const char* Fen;
        std::vector<std::pair<int32_t, int32_t>> Attendus;  // weight, coefficient
    };
    const TCas cas[] = {
        // a2 isolated and passed; c2 behind c3 (doubled, not passed); c3 and d5 passed,
        // all three with a clear way; nothing connected. In front of d5 (d6) the white
        // king is 5 squares away, the black one 2.
        {"4k3/8/8/3P4/8/2P5/P1P5/4K3 w - - 0 1",
         {{PPionIsole, 1},
          {PPionDouble, 1},
          {PPionArriere, 0},
          {PPionPasse + 1, 1},
          {PPionPasse + 2, 1},
          {PPionPasse + 4, 1},
          {PPasseLibre + 1, 1},
          {PPasseLibre + 2, 1},
          {PPasseLibre + 4, 1},
          {PPasseRoiAmi + 4, 5},
          {PPasseRoiEnnemi + 4, 2},
          {PPionConnecte + 1, 0},
          {PPionConnecte + 2, 0}}},
        // c2 cannot be guarded from behind and b4 takes c3: backward. The black b4
        // pawn is isolated and not passed (c2 guards its way); d4 is passed only for
        // the rank it stands on.
        {"4k3/8/8/8/1p1P4/8/2P5/4K3 w - - 0 1",
         {{PPionArriere, 1}, {PPionIsole, -1}, {PPionPasse + 3, 1}, {PPionPasse + 4, 0}}},
        // Phalanx d4-e4 and f3 guarding e4: connected on ranks 3 and 2 (relative).
        {"4k3/8/8/8/3PP3/5P2/8/4K3 w - - 0 1",
         {{PPionConnecte + 3, 2}, {PPionConnecte + 2, 0}, {PPionIsole, 0}}},
        // Shelter: white g1 with f2, g3 and no h pawn; black e8 with d7, e7, f7.
        {"4k3/3ppp2/8/8/8/6P1/5P2/6K1 w - - 0 1",
         {{PAbri + 0, 1 - 3}, {PAbri + 1, 1}, {PAbri + 2, 0}, {PAbri + 3, 1}}},
        // A rook on an open file, one on a file with only an enemy pawn; black's
        // knight on d5 is attacked by the pawn c4 and not defended.
        {"4k3/3p4/8/3n4/2P5/8/8/R2RK3 w - - 0 1",
         {{PTourOuverte, 1},
          {PTourSemiOuverte, 1},
          {PMenacePion, 1},
          {PPieceEnPrise, 1},
          {PTrait, 1}}},
    };
    TTraceEvaluation t;
    for (const TCas& c : cas) {
        Fen(c.Fen);
        TracerEvaluation(*m, t);
        for (const auto& [indice, attendu] : c.Attendus)
            EXPECT_EQ(t.Coef[indice], attendu) << c.Fen << " weight " << indice;
    }
}

// Endings the side ahead can rarely win have their endgame sum scaled down.
TEST_F(EvaluationModerneTest, EchellesDesFinalesNulles) {
    struct TCas {
        const char* Fen;
        int32_t Blanc, Noir;
    };
    const TCas cas[] = {
        // Black, without pawns and a bishop at most up, has no winning chances at all.
        {"8/7k/3b4/8/2B5/4K3/5P2/8 w - - 0 1", EchelleFousOpposesSeuls, EchelleSansPionsMineure},
        {"8/7k/3b4/2P5/2B5/4K3/8/3R4 w - - 0 1", EchelleFousOpposes, EchelleSansPionsMineure},
        {"8/7k/4b3/8/2B5/4K3/5P2/8 w - - 0 1", EchelleNormale, EchelleSansPionsMineure},
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", EchelleSansPionsMineure, EchelleSansPionsMineure},
        {"8/8/4k3/8/8/3RK3/8/2n5 w - - 0 1", EchelleSansPionsPeuDeMateriel,
         EchelleSansPionsMineure},
        {"8/8/4k3/8/8/3QK3/8/8 w - - 0 1", EchelleNormale, EchelleSansPionsMineure},
        {"8/8/4k3/8/8/3NK3/4p3/8 w - - 0 1", EchelleSansPionsMineure, EchelleNormale},
    };
    TTraceEvaluation t;
    for (const TCas& c : cas) {
        Fen(c.Fen);
        TracerEvaluation(*m, t);
        EXPECT_EQ(t.EchelleBlanc, c.Blanc) << c.Fen;
        EXPECT_EQ(t.EchelleNoir, c.Noir) << c.Fen;
    }
    // A lone knight's side is never scored as winning; a queen's is.
    Fen("8/8/4k3/8/8/3NK3/8/8 w - - 0 1");
    EXPECT_LT(EvaluerModerne(*m), 50);
    Fen("8/8/4k3/8/8/3QK3/8/8 w - - 0 1");
    EXPECT_GT(EvaluerModerne(*m), 700);
}

}  // namespace
