// The modern search: its exchange evaluation, its table, its draws, the
// tactics it must solve within a node budget, and the lines it answers.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "movegen/attaques.h"
#include "movegen/see.h"
#include "recherche_commun.h"
#include "search/classic/classique.h"
#include "search/classic/recherche.h"
#include "search/modern/chercheur.h"
#include "search/modern/recherche.h"
#include "search/modern/table.h"
#include "search/modern/temps.h"

namespace {

using recherche_test::TMoteur;

// A position of the FEN, and a game from the start: the position alone, which
// is all the modern search takes.
void ChargerPosition(TPosition& m, std::string_view fen) {
    ASSERT_EQ("", ChargerFen(m, fen)) << fen;
}
void JouerListe(TPosition& m, std::string_view coups) {
    PositionInitiale(m);
    ASSERT_EQ("", JouerCoupsTexte(m, coups));
}

int32_t Echange(TPosition& m, std::string_view fen, std::string_view coup) {
    ChargerPosition(m, fen);
    const int32_t de = TexteVersCase(coup.substr(0, 2)), vers = TexteVersCase(coup.substr(2, 2));
    const int32_t promotion =
        coup.size() == 5 ? TypeDeLettre(coup[4]) : static_cast<int32_t>(AucunePromotion);
    return EchangeStatique(m, de, vers, promotion);
}

TEST(EchangeStatique, TableDEchanges) {
    TMoteur t;
    struct TCas {
        const char* Fen;
        const char* Coup;
        int32_t Attendu;
    };
    const TCas cas[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},            // a free pawn
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 100 - 325},    // into a pawn's guard
        {"4k3/8/2p5/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0},            // knight for bishop
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 100 - 975},    // the queen for a pawn
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},          // the rook behind joins
        {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100 - 500},  // two rooks each
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},            // en passant
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},                 // castling
        {"4k3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d4", 0},              // a quiet move, safe
        {"4k3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2e2", 0},
        {"4k3/8/8/8/3p4/8/3R4/4K3 w - - 0 1", "d2c3", -500},             // onto a pawn's square
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 325 + 975 - 100},  // takes and promotes
    };
    for (const TCas& c : cas) EXPECT_EQ(c.Attendu, Echange(t.m->Position, c.Fen, c.Coup)) << c.Fen;
}

TEST(TableModerne, SondeStockeEtMats) {
    TTableModerne table;
    table.Redimensionner(1);
    const uint64_t cle = 0x123456789abcdefULL;
    EXPECT_FALSE(table.Sonder(cle, 0, 0).Trouve);
    // A mate in 5 plies from a node 3 plies down is a mate in 7 from a node 1 ply down.
    table.Stocker(cle, 3, CoderCoup(13, 29, -1), Mat - 8, 42, 6, BorneExacte);
    TSondeModerne s = table.Sonder(cle, 1, 0);
    ASSERT_TRUE(s.Trouve);
    EXPECT_EQ(Mat - 6, s.Score);
    EXPECT_EQ(CoderCoup(13, 29, -1), s.Coup);
    EXPECT_EQ(42, s.Eval);
    EXPECT_EQ(6, s.Profondeur);
    EXPECT_EQ(BorneExacte, s.Borne);
    // Within one search a much shallower bound leaves the deeper result in place.
    table.Stocker(cle, 4, AucunCoup, -Mat + 10, -5, 0, BorneSuperieure);
    EXPECT_EQ(6, table.Sonder(cle, 1, 0).Profondeur);
    // In the next search it replaces it. Mated the same way; ordinary scores are
    // left alone; quiescence entries have depth 0.
    table.NouvelleRecherche();
    table.Stocker(cle, 4, AucunCoup, -Mat + 10, -5, 0, BorneSuperieure);
    s = table.Sonder(cle, 2, 0);
    EXPECT_EQ(-Mat + 8, s.Score);
    EXPECT_EQ(0, s.Profondeur);
    EXPECT_EQ(CoderCoup(13, 29, -1), s.Coup) << "a result without a move keeps the stored one";
    table.Stocker(cle, 4, AucunCoup, -250, -5, 3, BorneInferieure);
    EXPECT_EQ(-250, table.Sonder(cle, 9, 0).Score);
    // Another key of the same bucket is a miss, and one bucket keeps four positions.
    EXPECT_FALSE(table.Sonder(cle ^ 1, 0, 0).Trouve);
    for (uint64_t k = 1; k <= 3; ++k) table.Stocker(cle ^ k, 0, AucunCoup, 7, 7, 1, BorneExacte);
    for (uint64_t k = 0; k <= 3; ++k) EXPECT_TRUE(table.Sonder(cle ^ k, 0, 0).Trouve) << k;
    // A mate read back must come before the fifty-move rule: mated in 7 plies
    // from the node at a count of 93 is a mate (the seventh ply is the
    // hundredth half-move), at 94 it is no score, its move still given.
    table.Stocker(cle, 2, CoderCoup(13, 29, -1), -Mat + 9, 11, 4, BorneExacte);
    EXPECT_EQ(BorneExacte, table.Sonder(cle, 2, 93).Borne);
    s = table.Sonder(cle, 2, 94);
    EXPECT_EQ(BorneAucune, s.Borne);
    EXPECT_EQ(CoderCoup(13, 29, -1), s.Coup);
    EXPECT_EQ(11, s.Eval);
    table.Stocker(cle, 2, AucunCoup, 900, 11, 4, BorneInferieure);
    EXPECT_EQ(BorneInferieure, table.Sonder(cle, 2, 99).Borne) << "only mates are limited";
    // A promotion survives the move's coding.
    const TCoupCode p = CoderCoup(49, 57, Cavalier);
    EXPECT_EQ(49, DepartCode(p));
    EXPECT_EQ(57, ArriveeCode(p));
    EXPECT_EQ(Cavalier, PromotionCode(p));
    EXPECT_EQ(-1, PromotionCode(CoderCoup(49, 57, -1)));
}

TEST(NulleModerne, RegleDesCinquanteRepetitionEtMateriel) {
    TMoteur t;
    TPosition& m = t.m->Position;
    struct TCas {
        const char* Fen;
        bool Nulle;
    };
    const TCas cas[] = {
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", true},    // a knight cannot mate
        {"8/8/4k3/8/8/3BK3/8/8 b - - 0 1", true},    // nor a bishop
        {"8/8/4k3/8/8/2NNK3/8/8 w - - 0 1", false},  // two knights are left to play
        {"8/8/4k3/8/8/3RK3/8/8 w - - 0 1", false},   {"8/8/4k3/8/8/3PK3/8/8 w - - 0 1", false},
        {"8/8/4k3/8/8/3RK3/8/8 w - - 99 80", false}, {"8/8/4k3/8/8/3RK3/8/8 w - - 100 80", true},
    };
    for (const TCas& c : cas) {
        ChargerPosition(m, c.Fen);
        EXPECT_EQ(c.Nulle, EstNulleModerne(m)) << c.Fen;
    }
    // The starting position seen again after four knight moves.
    JouerListe(m, "g1f3 g8f6 f3g1");
    EXPECT_FALSE(EstNulleModerne(m));
    ASSERT_EQ("", JouerCoupsTexte(m, "f6g8"));
    EXPECT_TRUE(EstNulleModerne(m));
}

// ---- Searches ---------------------------------------------------------------

struct TModerne {
    TChercheurModerne* c = CreerChercheurModerne(16);
    TModerne() = default;
    TModerne(const TModerne&) = delete;
    TModerne& operator=(const TModerne&) = delete;
    ~TModerne() { DetruireChercheurModerne(c); }
};

TDemande Demande(int32_t profondeur, uint64_t noeuds) {
    TDemande d = DemandeVide();
    d.Go.Profondeur = profondeur;
    d.Go.Noeuds = noeuds;
    return d;
}

std::string Texte(const TPosition& m, const TCoupLigne& c) {
    return std::string(TexteCoup(m, c.Depart, c.Arrivee, c.Promotion).Vue());
}

// Plays a line from the position, checking each move; whether it ends in mate.
bool LigneFinitEnMat(TPosition& m, const TLigne& ligne) {
    bool legale = true;
    int32_t joues = 0;
    for (int32_t k = 0; k < ligne.Longueur && legale; ++k) {
        const std::string texte = Texte(m, ligne.CoupsLigne[k]);
        legale = recherche_test::EstLegal(m, texte);
        EXPECT_TRUE(legale) << "move " << k + 1 << " " << texte;
        if (!legale) break;
        JouerCoupsTexte(m, texte);
        ++joues;
    }
    GenererCoups(m);
    const bool mat = legale && m.ListeCoups[m.Ply].NbCoups == 0 && RoiEnEchec(m, m.Trait);
    for (int32_t k = 0; k < joues; ++k) AnnulerCoup(m);
    return mat;
}

// Forced wins, each checked with Stockfish 15.1 at depth 22: the move, and the
// mate's distance in moves (0 for a material win).
TEST(RechercheModerne, TactiquesDansUnBudgetDeNoeuds) {
    struct TCas {
        const char* Fen;
        const char* Coup;
        int32_t Mat;
    };
    const TCas cas[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 1},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 2},
        {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", "d5d8", 2},
        {"1rb4r/pkPp3p/1b1P3n/1Q6/N3Pp2/8/P1P3PP/7K w - - 1 1", "b5d5", 2},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "g2g1", 2},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "f6a6", 3},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "b1g6", 3},
        {"r1bk3r/pppq1ppp/5n2/4N1N1/2Bp4/Bn6/P4PPP/4R1K1 w - - 1 1", "e5f7", 4},
        {"6r1/p3p1rk/1p1pPp1p/q3n2R/4P3/3BR2P/PPP2QP1/7K w - - 0 1", "h5h6", 5},
        {"4k3/8/8/8/2q1N3/8/P7/7K w - - 0 1", "e4d6", 0},  // a fork
        {"rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3", "c1g5",
         0},                                              // the queen
        {"8/5P2/8/8/8/1k6/8/1K6 w - - 0 1", "f7f8q", 0},  // promotion
    };
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    for (const TCas& k : cas) {
        ChargerPosition(m, k.Fen);
        ViderChercheurModerne(*c.c);
        const TResultatRecherche r =
            RechercherModerne(*c.c, m, CanalMuet, Demande(ProfondeurMaxModerne, 2000000));
        ASSERT_TRUE(r.Trouve) << k.Fen;
        EXPECT_EQ(k.Coup, Texte(m, r.Coup)) << k.Fen;
        const int32_t score = ScoreModerne(*c.c);
        if (k.Mat > 0) {
            EXPECT_EQ(k.Mat, DistanceMat(score)) << k.Fen << " score " << score;
            EXPECT_TRUE(LigneFinitEnMat(m, r.LigneRetenue)) << k.Fen;
        } else {
            EXPECT_GE(score, 250) << k.Fen;
        }
    }
}

// Short mates from the engine's own games (self-play of tools/matches/mats.py, and
// the first two from games of a match driver), each checked with Stockfish
// 15.1: the mate's distance, and the first depth at which Stockfish scores it
// so. The search must score the same mate by that depth plus two plies. Quiet
// first moves, sacrifices (captures of defended men, checks that give a man
// away), and mates through a series of checks.
TEST(RechercheModerne, MatsCourtsParLaProfondeurDeStockfishPlusDeux) {
    struct TCas {
        const char* Fen;
        int32_t Mat;        // moves
        int32_t Stockfish;  // the depth Stockfish needs
    };
    const TCas cas[] = {
        // Sacrifices: Qxh2+ Kxh2 Rh4#; Qxd2+; Rxb2; Rxg4+ and Qxd4+ to open the king.
        {"4r1k1/pQ3pp1/7p/4q3/4r3/P7/1P2nPPP/2BR1R1K b - - 0 1", 2, 6},
        {"4r1k1/1R3pp1/p1pp3p/2p5/2P2qb1/Q1PP4/P1KN4/4r3 b - - 7 31", 2, 6},
        {"6k1/1r3p1p/6p1/8/p4p2/4n1P1/PNr4P/4K2R b - - 1 27", 2, 5},
        {"5rk1/pb3pp1/q7/2Q3P1/6P1/7P/P5r1/R1R4K b - - 2 28", 4, 7},
        {"N1b4r/pp1k1ppp/4p3/6Bn/2Pp4/3Q4/P2p1PPP/5RK1 w - - 0 20", 4, 8},
        // Quiet first moves: Qh6 and Qg7#; Rd7; Qe5; Qf6; Ke5; then Rxe8, a
        // capture that gives no check.
        {"5rk1/2p2p2/p4P2/P2Prb1Q/2B5/8/6PK/8 w - - 0 50", 2, 6},
        {"r5k1/p1p5/2p3p1/4Q2p/8/2P5/P1P3PP/3R3K w - - 1 26", 2, 6},
        {"N1b4r/pp3ppp/2k1p3/6Bn/2PQ4/8/P2p1PPP/5RK1 w - - 1 21", 3, 6},
        {"8/3r3k/1Q4pp/5p2/2p5/2B5/5PPP/4R1K1 w - - 1 37", 3, 6},
        {"8/1p3p1K/5P2/1p6/1P3k2/8/8/6q1 b - - 1 62", 3, 8},
        {"3rQ1k1/2p2pp1/1p4q1/4P3/4p3/P1BrPb2/5P1K/2R1R3 b - - 3 28", 4, 9},
        // Checks all the way.
        {"r1B4Q/pp1n4/6p1/5k2/3P3P/P3P3/R4PP1/4K2R w K - 1 33", 2, 1},
        {"4k3/R2r3R/3Pp3/2Pn2p1/7p/6P1/5P1P/5K2 w - - 2 37", 3, 5},
        {"4r1k1/2p2pp1/1p4q1/4P3/4p3/P1BrPb2/5P1K/2R3R1 b - - 1 29", 3, 7},
        {"6k1/2p5/2P1b3/p5K1/3b2p1/2R5/4pq2/Q7 b - - 3 43", 3, 7},
        {"8/4k3/6R1/3K4/5R1P/3P4/8/7r w - - 5 60", 4, 8},
    };
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    for (const TCas& k : cas) {
        ChargerPosition(m, k.Fen);
        ViderChercheurModerne(*c.c);
        const TResultatRecherche r =
            RechercherModerne(*c.c, m, CanalMuet, Demande(k.Stockfish + 2, 0));
        ASSERT_TRUE(r.Trouve) << k.Fen;
        const int32_t score = ScoreModerne(*c.c);
        EXPECT_TRUE(score >= SeuilMat && DistanceMat(score) == k.Mat)
            << k.Fen << ": mate in " << k.Mat << " expected, score " << score;
        EXPECT_TRUE(LigneFinitEnMat(m, r.LigneRetenue)) << k.Fen;
    }
}

// Mates in 2 to 4 from the engine's games (tools/matches/mats_recueil.txt, each
// mate's distance checked with Stockfish 15.1 at depth 24) that the modern
// search with its network misses by depth 10. The classic search scores each
// one by depth 10; the modern search must find those marked. Each mate scored
// is no nearer than the shortest (the modern search's line ends in it). Left
// out: three on whose distance the classic search and the set differ (two it
// scores a move too short, on a line whose defence is not the best; one the
// set's depth-24 distance is a move long), three it takes over a second for.
TEST(RechercheModerne, MatsDuRecueilQueLaRechercheClassiqueTrouve) {
    struct TCas {
        const char* Fen;
        int32_t Mat;   // the shortest, in moves
        bool Moderne;  // the modern search scores it by depth 10 too
    };
    const TCas cas[] = {
        {"8/8/8/5pb1/4p3/3p1k2/8/4K3 b - - 3 83", 4, false},
        {"8/7p/5ppk/8/5n2/4pq2/1Q6/6K1 b - - 1 53", 3, false},
        {"8/8/8/8/1r6/K2k4/8/8 b - - 7 71", 4, false},
        {"7Q/5p2/P7/4P3/k1N1PP2/6P1/6K1/8 w - - 1 54", 3, false},
        {"8/8/P7/3QP3/2N1PP2/1k4P1/6K1/8 w - - 3 57", 4, false},
        {"5K2/3r4/4k3/8/8/8/8/8 b - - 9 75", 4, false},
        {"8/8/PB3K2/2Q5/8/1k6/8/8 w - - 1 60", 4, false},
        {"8/8/5K2/8/5N2/k4P2/4Q3/8 w - - 3 57", 4, false},
        {"8/8/P2k4/1Q6/2P1K3/8/8/8 w - - 1 84", 4, false},
        {"8/8/1R6/4P3/1pp1k3/3n4/K7/6r1 b - - 1 67", 4, false},
        {"r1b5/p4k2/1p2p3/4Q3/4N3/P4P2/P1P4P/2R3K1 w - - 1 28", 4, false},
        {"8/8/p7/6P1/8/kp6/3K4/6q1 b - - 0 51", 4, false},
        {"8/2K4k/2P5/p2Q2P1/P7/8/8/8 w - - 1 74", 4, false},
        {"8/8/p7/6k1/8/3pp3/6K1/2q5 b - - 1 62", 3, false},
        {"8/6p1/8/5p2/3n1P2/2k2P2/r7/4K3 b - - 5 61", 4, false},
        {"1B6/8/8/1p6/8/3b1kp1/8/4b2K b - - 5 61", 4, false},
        {"8/2k5/5K2/1Q6/8/8/8/8 w - - 9 79", 3, false},
        {"4r2k/6p1/7p/8/P1Pp2B1/8/5q2/2K5 b - - 4 82", 3, false},
        {"8/8/8/P3p3/7R/3kpp2/1r6/6K1 b - - 1 49", 4, false},
        {"8/k7/2Q5/5P2/8/6K1/P7/8 w - - 3 53", 4, false},
        {"1k6/8/2Q5/5P2/5K2/8/P7/8 w - - 5 54", 4, false},
        {"1r6/8/K7/8/8/3k1p2/8/8 b - - 1 75", 4, false},
        {"k1b5/2r5/2pQ1Pp1/p2pPp1p/P2P1P1P/8/2P4K/5B2 w - - 0 43", 4, false},
        {"k7/1bQ5/2p2Pp1/p2pPp1p/P2P1P1P/8/2P4K/5B2 w - - 1 44", 3, false},
        {"8/kbQ5/2p1PPp1/p2p1p1p/P2P1P1P/8/2P4K/5B2 w - - 1 45", 4, false},
        {"3K4/8/8/p1p3k1/P3b3/8/4q3/8 b - - 1 54", 4, false},
        {"4k3/5R2/3p2R1/6p1/7p/8/6PP/6K1 w - - 6 65", 4, false},
        {"5k2/7R/3p2R1/6p1/7p/8/6PP/6K1 w - - 8 66", 3, false},
        {"5k2/7R/8/3p2R1/7p/8/6PP/6K1 w - - 0 67", 3, false},
        {"8/7p/8/4bbk1/8/8/2r5/4K3 b - - 1 55", 4, false},
        {"6R1/4k3/R7/P5pp/r7/3P2P1/4PPKP/8 w - - 2 43", 4, false},
        {"6k1/8/4K1PP/8/5P2/8/8/8 w - - 3 74", 4, false},
        {"1k6/R7/3K4/8/1PP5/2P5/P7/8 w - - 9 61", 4, false},
        {"k7/2R5/3K4/8/1PP5/2P5/P7/8 w - - 11 62", 3, false},
        {"5k2/p5p1/7p/8/5K2/2p5/4q3/8 b - - 0 46", 4, false},
        {"8/8/8/5k2/p1p5/P1P3p1/1r6/6K1 b - - 1 45", 4, false},
        {"8/6pp/8/p2n4/1r4k1/p7/2K5/8 b - - 1 49", 4, false},
        {"7R/8/8/5k2/2pPp3/2P1b3/4N1rp/4K3 b - - 1 62", 4, false},
        {"7R/8/8/5k2/2pPp3/2P1b3/7p/4K1N1 b - - 0 63", 3, false},
        {"7k/8/5pQp/7P/2P3P1/1P6/2K3P1/8 w - - 2 43", 4, false},
        {"3k4/7R/4K2P/8/8/8/7P/8 w - - 1 58", 3, false},
        {"8/8/8/7p/7P/3kpp1P/1p6/6K1 b - - 1 68", 3, false},
        {"8/1p6/b1p4q/P1P2K2/8/4p1k1/8/8 b - - 3 56", 3, false},
        {"8/3K4/8/8/3k4/8/8/2q5 b - - 5 62", 4, false},
        {"8/8/3p4/8/4p3/3q2k1/1K6/8 b - - 5 68", 4, false},
        {"1k4K1/2b5/8/p7/8/8/8/2q5 b - - 1 51", 4, false},
        {"8/8/8/6p1/n7/6k1/3K4/7q b - - 1 61", 4, false},
        {"6k1/3K4/8/5Q2/6p1/1P4P1/P7/8 w - - 3 55", 4, false},
        {"7k/8/3K4/5Q2/6p1/1P4P1/P7/8 w - - 5 56", 4, false},
        {"8/7k/3K4/8/6Q1/1P4P1/P7/8 w - - 1 57", 3, false},
        {"7k/8/3K4/8/P5Q1/1P4P1/8/8 w - - 1 58", 3, false},
        {"8/7k/3K4/P7/6Q1/1P4P1/8/8 w - - 1 59", 3, false},
        {"7k/8/P2K4/8/6Q1/1P4P1/8/8 w - - 1 60", 3, false},
        {"8/4K1p1/8/5b2/5k2/8/8/7q b - - 3 67", 4, false},
        {"6k1/6p1/3p2p1/8/2p2P2/4P2p/5K2/2q5 b - - 1 46", 4, false},
        {"6k1/6p1/3p2p1/8/2p2P1K/4P2p/6q1/8 b - - 5 48", 2, false},
        {"8/1p6/4q3/1kp5/8/p7/6K1/8 b - - 1 60", 4, false},
        {"8/8/P7/2q5/4kP2/1K6/8/8 b - - 4 68", 4, false},
        {"8/8/k7/8/1Q5K/8/2P5/8 w - - 3 50", 4, false},
        {"8/k7/8/1Q6/2P4K/8/8/8 w - - 3 53", 3, false},
        {"8/6p1/4k3/3q2p1/1K6/4p3/8/8 b - - 3 63", 4, false},
        {"3b4/5pk1/4p1p1/8/1K6/1p3q2/5P2/8 b - - 3 67", 4, false},
        {"8/5pk1/1b2p1p1/1K6/8/1p3q2/5P2/8 b - - 5 68", 4, false},
        {"8/5pk1/4p1p1/K7/8/1p3q2/5b2/8 b - - 1 69", 3, false},
        {"8/5pk1/4p1p1/3q4/1K6/1p6/5b2/8 b - - 3 70", 4, false},
        {"8/8/1P4k1/8/2KQ4/3P4/8/8 w - - 1 77", 4, false},
        {"8/8/8/8/3K4/8/2k5/5Q2 w - - 13 89", 4, false},
        {"8/1P6/3R2p1/4K3/1k4P1/2nB1P2/6P1/8 w - - 1 58", 4, false},
        {"8/8/8/8/8/4k3/3r4/5K2 b - - 1 91", 4, false},
        {"8/7k/1p5p/8/1K2p3/3p4/B4q2/3n4 b - - 5 58", 4, false},
        {"8/2k5/8/2N5/3Q2K1/6P1/7P/8 w - - 3 63", 3, false},
        {"5k2/8/4P1K1/2R4P/p7/P7/8/8 w - - 1 81", 4, false},
        {"3K4/q7/8/8/8/2k5/8/8 b - - 11 66", 4, false},
        {"8/8/8/8/8/3k4/r7/5K2 b - - 51 76", 4, false},
        {"8/8/8/8/8/4k3/r7/6K1 b - - 53 77", 3, false},
        {"8/8/8/3b1K2/5p2/4q3/5k2/8 b - - 7 91", 4, false},
        {"5k2/R7/3K4/8/8/8/8/8 w - - 28 106", 4, false},
        {"8/8/k6P/8/8/P3Q3/5KP1/8 w - - 1 48", 4, false},
        {"8/1k6/7P/2Q5/8/P7/5KP1/8 w - - 3 49", 3, false},
        {"8/8/8/6pp/8/5p2/4k2K/8 b - - 1 57", 4, false},
        {"8/8/2k1P3/5K2/3Q1Bp1/6P1/7P/8 w - - 3 66", 4, false},
        {"8/8/8/p7/1R6/3p4/K1k5/8 b - - 0 81", 4, false},
        {"8/8/8/8/1p6/3p4/2k5/K7 b - - 1 82", 3, false},
        {"6k1/8/8/8/4Q1K1/7P/6P1/8 w - - 7 73", 4, false},
        {"8/6K1/8/5q2/4k3/8/8/8 b - - 19 60", 4, false},
        {"6K1/8/5q2/8/3k4/8/8/8 b - - 25 63", 4, false},
        {"7K/8/6q1/8/3k4/8/8/8 b - - 27 64", 4, false},
        {"8/7K/8/8/3k4/8/6q1/8 b - - 29 65", 3, false},
        {"6K1/4q3/8/8/8/2k5/8/8 b - - 37 69", 4, false},
        {"8/3K4/8/4k3/2q5/8/8/8 b - - 47 74", 4, false},
        {"8/4R3/7k/3N2pp/5K1P/6P1/8/8 w - - 0 68", 4, false},
        {"8/4R3/6k1/3N2Pp/5K2/6P1/8/8 w - - 1 69", 3, false},
        {"5K2/8/4q3/8/3kb2p/7P/8/8 b - - 2 75", 3, false},
        {"8/5k2/p1p1b3/8/2q2p2/8/1K6/8 b - - 3 48", 4, false},
        {"8/8/8/k2K4/3N4/8/2R5/8 w - - 9 85", 4, false},
        {"5knQ/r1r2p2/2p2BpR/3pqP2/p2P4/p1PNn3/1P2B2K/7R w - - 0 36", 4, false},
        {"8/5K2/8/8/p7/b6k/8/3q4 b - - 3 80", 4, false},
        {"8/8/P7/8/2K3k1/1R6/5R2/8 w - - 1 85", 4, false},
        {"5R2/8/P7/6k1/2K5/1R6/8/8 w - - 3 86", 3, false},
        {"8/8/8/8/7r/8/1K1k4/8 b - - 35 139", 4, false},
        {"8/p7/8/4P3/p1k5/5b2/4r3/5K2 b - - 0 56", 3, false},
        {"8/p7/4P3/8/2k5/p4b2/4r3/5K2 b - - 0 57", 2, false},
        {"8/1p6/3Nk3/2Q5/6K1/8/2P5/8 w - - 1 52", 4, false},
        {"8/2q5/8/1K6/6n1/6kp/8/8 b - - 11 93", 4, false},
        {"8/8/3q4/K7/6n1/6kp/8/8 b - - 13 94", 4, false},
        {"8/8/2q5/8/1K4n1/6kp/8/8 b - - 15 95", 4, false},
        {"8/8/8/3q4/6n1/2K3kp/8/8 b - - 17 96", 4, false},
    };
    TMoteur t;
    TModerne c;
    FixerNnueModerne(*c.c, true);
    TChercheurClassique* classique = CreerChercheurClassique();
    TPosition& m = t.m->Position;
    for (const TCas& k : cas) {
        ChargerPosition(m, k.Fen);
        ViderChercheurClassique(*classique);
        ViderChercheurModerne(*c.c);
        const TResultatRecherche resultats[] = {
            RechercherClassique(*classique, m, CanalMuet, Demande(10, 0)),
            RechercherModerne(*c.c, m, CanalMuet, Demande(10, 0))};
        for (const TResultatRecherche& r : resultats) {
            const bool moderne = &r == &resultats[1];
            if (moderne && !k.Moderne) continue;
            ASSERT_TRUE(r.Trouve) << k.Fen;
            EXPECT_TRUE(r.Score >= SeuilMat && DistanceMat(r.Score) >= k.Mat)
                << k.Fen << (moderne ? " (modern)" : " (classic)") << ": mate in " << k.Mat
                << " or more expected, score " << r.Score;
            if (moderne) {
                EXPECT_TRUE(LigneFinitEnMat(m, r.LigneRetenue)) << k.Fen;
            }
        }
    }
    DetruireChercheurClassique(classique);
}

// The hundredth half-move: a mate given on it wins (the game ends before a
// draw can be claimed); a position reached on it without mate is a draw. The
// king and rook endings are of one of the engine's games; the counter is what
// changes the answer.
TEST(RechercheModerne, MatAuCentiemeDemiCoup) {
    struct TCas {
        const char* Fen;
        const char* Coup;  // nullptr: any
        int32_t Mat;       // the mate's distance in moves, 0 for a draw
    };
    const TCas cas[] = {
        {"8/8/7r/8/8/5k2/8/5K2 b - - 99 165", "h6h1", 1},  // the mate is the hundredth
        {"8/8/7r/8/8/5k2/8/5K2 b - - 98 165", "h6h1", 1},
        {"8/8/7r/8/8/4k3/8/5K2 b - - 97 164", nullptr, 2},  // mated on the hundredth
        {"8/8/7r/8/8/4k3/8/5K2 b - - 0 164", nullptr, 2},
        {"8/8/7r/8/8/4k3/8/5K2 b - - 98 164", nullptr, 0},  // the hundredth comes first
        {"8/8/8/2k5/8/8/8/3QK3 w - - 99 100", nullptr, 0},  // a queen up, no mate in one
    };
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    for (const TCas& k : cas) {
        ChargerPosition(m, k.Fen);
        ViderChercheurModerne(*c.c);
        const TResultatRecherche r = RechercherModerne(*c.c, m, CanalMuet, Demande(8, 0));
        ASSERT_TRUE(r.Trouve) << k.Fen;
        if (k.Coup != nullptr) {
            EXPECT_EQ(k.Coup, Texte(m, r.Coup)) << k.Fen;
        }
        const int32_t score = ScoreModerne(*c.c);
        if (k.Mat > 0) {
            EXPECT_TRUE(EstMat(score) && score > 0) << k.Fen << " score " << score;
            EXPECT_EQ(k.Mat, DistanceMat(score)) << k.Fen << " score " << score;
        } else {
            EXPECT_EQ(0, score) << k.Fen;
        }
    }
    // Without its counter the queen ending is won by far.
    ChargerPosition(m, "8/8/8/2k5/8/8/8/3QK3 w - - 0 100");
    RechercherModerne(*c.c, m, CanalMuet, Demande(8, 0));
    EXPECT_GT(ScoreModerne(*c.c), 500);
}

TEST(RechercheModerne, ProfondeurFixeEtLigneLegale) {
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    JouerListe(m, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
    const TResultatRecherche r = RechercherModerne(*c.c, m, CanalMuet, Demande(12, 0));
    ASSERT_TRUE(r.Trouve);
    EXPECT_EQ(12, r.Bilan.Profondeur);
    EXPECT_GE(r.LigneRetenue.Longueur, 6) << "a pv of useful length";
    EXPECT_FALSE(LigneFinitEnMat(m, r.LigneRetenue));  // and legal, move by move
    // The same search again from a fresh state visits the same nodes.
    const uint64_t avant = r.Bilan.NbNoeudsTotal;
    ViderChercheurModerne(*c.c);
    EXPECT_EQ(avant, RechercherModerne(*c.c, m, CanalMuet, Demande(12, 0)).Bilan.NbNoeudsTotal);
    // A node budget stops the search, and there is still a legal move.
    ViderChercheurModerne(*c.c);
    const TResultatRecherche n = RechercherModerne(*c.c, m, CanalMuet, Demande(0, 1));
    ASSERT_TRUE(n.Trouve);
    EXPECT_TRUE(recherche_test::EstLegal(m, Texte(m, n.Coup)));
}

// The end of every iteration and every failed window, as the reports give them.
struct TFinIteration {
    int32_t Profondeur, Score;
    uint8_t Borne;
    uint64_t Noeuds;
};
void NoterFinIteration(void* contexte, const TRapport& r) {
    if (r.Genre == TGenreRapport::FinIteration)
        static_cast<std::vector<TFinIteration>*>(contexte)->push_back(
            {r.Profondeur, r.Score, r.Borne, r.NoeudsTotal});
}
void NeRienEcrireIci(void*, const std::string_view*, int32_t) {}

// A window that failed high gives a bound, not the score of a line: a search
// stopped right after it, as the window is searched again, keeps the last
// whole iteration's score (once answered with the failed window's bound as its
// score). The node budget stops it there exactly: at the next node, the root's.
TEST(RechercheModerne, ArretApresUneFenetreManqueeGardeLIterationEntiere) {
    TMoteur t;
    TPosition& m = t.m->Position;
    const char* parties[] = {
        "e2e4 e7e5 g1f3 d7d6 d2d4 c8g4 d4e5 g4f3 d1f3 d6e5 f1c4 g8f6 f3b3 d8e7",
        "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
        "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7"};
    int32_t essais = 0;
    for (const char* partie : parties) {
        JouerListe(m, partie);
        std::vector<TFinIteration> fins;
        const TCanal canal{&fins, NeRienEcrireIci, NoterFinIteration};
        {
            TModerne c;
            RechercherModerne(*c.c, m, canal, Demande(16, 0));
        }
        // The first window that failed high, and the whole iteration before it.
        for (size_t k = 1; k < fins.size(); ++k) {
            if (fins[k].Borne != BorneInferieure) continue;
            const TFinIteration& entiere = fins[k - 1];
            if (entiere.Borne != BorneExacte || entiere.Profondeur != fins[k].Profondeur - 1) break;
            TModerne c;
            const TResultatRecherche r =
                RechercherModerne(*c.c, m, CanalMuet, Demande(0, fins[k].Noeuds));
            ASSERT_TRUE(r.Trouve) << partie;
            EXPECT_EQ(entiere.Profondeur, r.ProfondeurLigne) << partie;
            EXPECT_EQ(entiere.Score, r.Score)
                << partie << ": the bound " << fins[k].Score << " of depth " << fins[k].Profondeur;
            ++essais;
            break;
        }
    }
    EXPECT_GT(essais, 0) << "no window failed high after a whole iteration";
}

// ---- Threads ----------------------------------------------------------------

// Helpers made and taken away leave nothing behind: one thread again is the
// one-thread search node for node; several threads count every thread's nodes
// and answer a legal line.
TEST(RechercheModerneFils, UnFilRedevientLaRechercheSeule) {
    TMoteur t;
    TModerne seul, fils;
    TPosition& m = t.m->Position;
    JouerListe(m, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
    const uint64_t attendus =
        RechercherModerne(*seul.c, m, CanalMuet, Demande(10, 0)).Bilan.NbNoeudsTotal;
    FixerFilsModerne(*fils.c, 4);
    EXPECT_EQ(4, FilsModerne(*fils.c));
    const TResultatRecherche r = RechercherModerne(*fils.c, m, CanalMuet, Demande(10, 0));
    ASSERT_TRUE(r.Trouve);
    EXPECT_EQ(10, r.Bilan.Profondeur);
    EXPECT_FALSE(LigneFinitEnMat(m, r.LigneRetenue));  // legal, move by move
    FixerFilsModerne(*fils.c, 1);
    ViderChercheurModerne(*fils.c);
    EXPECT_EQ(attendus,
              RechercherModerne(*fils.c, m, CanalMuet, Demande(10, 0)).Bilan.NbNoeudsTotal);
}

// Searches without limit stopped from another thread at random moments, the
// thread count and the table changed between them: each answers a legal move.
TEST(RechercheModerneFils, ArretsAuHasard) {
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    std::mt19937 hasard(20261225);
    const char* parties[] = {"", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
                             "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7"};
    TDrapeaux drapeaux;  // read by the helpers until the next call on the search
    for (int32_t k = 0; k < 12; ++k) {
        FixerFilsModerne(*c.c, 2 + static_cast<int32_t>(hasard() % 5));
        if (k % 4 == 1) ViderChercheurModerne(*c.c);
        if (k % 4 == 3) {
            ASSERT_TRUE(RedimensionnerChercheurModerne(*c.c, 4 + k));
        }
        JouerListe(m, parties[k % 3]);
        drapeaux.Arret.store(false);
        drapeaux.PonderHit.store(false);
        TDemande d = Demande(0, 0);
        d.Go.Infini = true;
        d.Drapeaux = &drapeaux;
        d.NbLignes = k % 3 == 2 ? 3 : 1;
        const auto attente = std::chrono::milliseconds(hasard() % 60);
        std::thread arret([&] {
            std::this_thread::sleep_for(attente);
            drapeaux.Arret.store(true);
        });
        const TResultatRecherche r = RechercherModerne(*c.c, m, CanalMuet, d);
        arret.join();
        ASSERT_TRUE(r.Trouve) << k;
        EXPECT_TRUE(recherche_test::EstLegal(m, Texte(m, r.Coup))) << k;
        EXPECT_GT(r.Bilan.NbNoeudsTotal, 0u) << k;
    }
}

TEST(BudgetModerne, BornesDesHorloges) {
    TDemande d = DemandeVide();
    d.Marge = 30;
    d.Go.TempsDonne[d.Trait] = true;
    // Every clock leaves the hard bound inside what is left once the margin is kept.
    for (const int64_t temps : {20, 100, 1000, 10000, 300000}) {
        for (const int32_t aller : {0, 1, 2, 40}) {
            for (const int64_t inc : {0, 10, 100}) {
                d.Go.Temps[d.Trait] = temps;
                d.Go.CoupsRestants = aller;
                d.Go.Increment[d.Trait] = inc;
                const TBudgetModerne b = BudgetModerne(d, moderne::TParametres{});
                const std::string cas =
                    std::to_string(temps) + "+" + std::to_string(inc) + "/" + std::to_string(aller);
                EXPECT_GE(b.Doux, 1) << cas;
                EXPECT_LE(b.Doux, b.Dur) << cas;
                EXPECT_LE(b.Dur, std::max<int64_t>(temps - d.Marge, temps / 4)) << cas;
            }
        }
    }
    // One minute with no increment: tens of milliseconds a move, not zero.
    d.Go.Temps[d.Trait] = 60000 / 60;
    d.Go.CoupsRestants = 0;
    d.Go.Increment[d.Trait] = 0;
    EXPECT_GE(BudgetModerne(d, moderne::TParametres{}).Doux, 10);
    // movetime: the margin off it, and nothing more.
    d.Go.TempsDonne[d.Trait] = false;
    d.Go.TempsFixe = 500;
    EXPECT_EQ(470, BudgetModerne(d, moderne::TParametres{}).Dur);
    EXPECT_EQ(470, BudgetModerne(d, moderne::TParametres{}).Doux);
}

}  // namespace
