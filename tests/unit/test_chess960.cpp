// Chess960 castling: the cases castling code gets wrong, each played through the
// move text in both notations, written back as a FEN, its key checked against
// one computed from scratch and the move taken back; the castling fields the
// reader refuses; and the writer's Shredder-FEN read back.
#include <string>

#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"
#include "position_test.h"

namespace {

using Chess960Test = MoteurTest;

struct TCasRoque {
    const char* Nom;
    const char* Fen;
    const char* Coup960;  // the king taking its rook
    const char* CoupStd;  // the same as the king's end square (e1g1), or "" when
                          // that text is another move or none
    const char* Apres;    // the FEN after it, "" when the move is illegal
};

const TCasRoque CasRoque[] = {
    {"roi_et_tour_voisins", "7k/8/8/8/8/8/8/RKR5 w CA - 0 1", "b1c1", "",
     "7k/8/8/8/8/8/8/R4RK1 b - - 1 1"},
    {"voisins_tour_dans_le_chemin", "7k/8/8/8/8/8/8/RKR5 w CA - 0 1", "b1a1", "", ""},
    {"tour_sur_une_colonne_attaquee", "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", "b1c1", "", ""},
    {"roi_deja_sur_sa_case", "r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "g1h1", "",
     "r5kr/8/8/8/8/8/8/R4RK1 b ha - 1 1"},
    {"roi_de_g_vers_c", "r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "g1a1", "g1c1",
     "r5kr/8/8/8/8/8/8/2KR3R b ha - 1 1"},
    {"tour_deja_sur_sa_case", "4k3/8/8/8/8/8/8/3RK2R w HD - 0 1", "e1d1", "e1c1",
     "4k3/8/8/8/8/8/8/2KR3R b - - 1 1"},
    {"roi_et_tour_echangent", "k7/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "",
     "k7/8/8/8/8/8/8/5RK1 b - - 1 1"},
    {"rayon_par_la_case_de_la_tour", "4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", "", ""},
    {"dame_par_la_case_de_la_tour", "4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", "d1b1", "", ""},
    {"case_d_arrivee_attaquee", "2r1k3/8/8/8/8/8/8/1R2K3 w B - 0 1", "e1b1", "e1c1", ""},
    {"case_de_passage_attaquee", "3rk3/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", "f1c1", ""},
    {"roi_en_echec", "4k3/8/8/8/8/8/8/1R2K2r w B - 0 1", "e1b1", "e1c1", ""},
    {"tour_interieure", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "e1b1", "e1c1",
     "4k3/8/8/8/8/8/8/R1KR4 b - - 1 1"},
    {"tour_exterieure_sans_droit", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "e1a1", "", ""},
    {"tour_exterieure_bloquee", "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", "e1a1", "", ""},
    {"noir_grand_roque", "r1k4r/8/8/8/8/8/8/4K3 b ha - 0 1", "c8a8", "",
     "2kr3r/8/8/8/8/8/8/4K3 w - - 1 2"},
    {"standard_en_x_fen", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1",
     "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
};

class RoqueTest : public Chess960Test, public ::testing::WithParamInterface<TCasRoque> {};

// Plays the text in one notation; the FEN after it, or "" when it is refused.
std::string Jouer960(TPosition& pos, std::string_view texte, bool chess960) {
    TCoupLigne coup;
    if (!CoupLegalDuTexte(pos, texte, coup, chess960)) return "";
    const TTexteCoup ecrit = TexteCoupUci(pos, coup.Depart, coup.Arrivee, coup.Promotion, chess960);
    EXPECT_EQ(ecrit.Vue(), texte) << "written back otherwise";
    JouerCoup(pos, coup.Depart, coup.Arrivee, coup.Promotion);
    EXPECT_EQ(pos.CleHachage, CleCalculee(pos));
    EXPECT_TRUE(PositionCoherente(pos));
    return std::string(EcrireFen(pos).Vue());
}

TEST_P(RoqueTest, JoueEcritEtReprend) {
    const TCasRoque& cas = GetParam();
    Fen(cas.Fen, true);
    const TInstantane avant = TInstantane::De(*m);
    const uint64_t cle = m->CleHachage;
    EXPECT_EQ(Jouer960(*m, cas.Coup960, true), cas.Apres);
    if (*cas.Apres != 0) {
        // Taken back, every field is as before; the FEN after reads again.
        AnnulerCoup(*m);
        EXPECT_TRUE(TInstantane::De(*m) == avant);
        EXPECT_EQ(m->CleHachage, cle);
        TPosition* relu = CreerPosition();
        ASSERT_EQ("", ChargerFen(*relu, cas.Apres, true));
        EXPECT_EQ(std::string(EcrireFen(*relu).Vue()), cas.Apres);
        DetruirePosition(relu);
    }
    // The king's end square is the other notation's text for the same move.
    if (*cas.CoupStd != 0) {
        EXPECT_EQ(Jouer960(*m, cas.CoupStd, false), cas.Apres);
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, RoqueTest, ::testing::ValuesIn(CasRoque),
                         [](const ::testing::TestParamInfo<TCasRoque>& p) {
                             return std::string(p.param.Nom);
                         });

// A captured castling rook takes its right with it, and only its own.
TEST_F(Chess960Test, TourPriseSurSaCasePerdSonDroit) {
    Fen("1r2k3/8/8/8/8/8/8/1R1NK2R b BH - 0 1", true);
    EXPECT_EQ(Jouer960(*m, "b8b1", true), "4k3/8/8/8/8/8/8/1r1NK2R w H - 0 2");
    GenererCoups(*m);
    TCoupLigne coup;
    EXPECT_TRUE(CoupLegalDuTexte(*m, "e1h1", coup, true));
}

// Rights of different rooks on the same board make different keys.
TEST_F(Chess960Test, LesClesSuiventLesColonnesDesTours) {
    Fen("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", true);
    const uint64_t interieure = m->CleHachage;
    Fen("4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", true);
    EXPECT_NE(m->CleHachage, interieure);
    // The standard rights keep the keys they have without Chess960.
    Fen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true);
    const uint64_t shredder = m->CleHachage;
    EXPECT_EQ(m->RoqueSurTour, 0);
    Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(m->CleHachage, shredder);
}

TEST_F(Chess960Test, ChampsDeRoqueRefuses) {
    const struct {
        const char* Fen;
        const char* Erreur;
    } cas[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w G - 0 1", "a castling right with no rook on its file"},
        {"4k3/8/8/8/8/8/4K3/R6R w H - 0 1",
         "a castling right with no king on the first rank between the rooks"},
        {"4k3/8/8/8/8/8/8/RR2K2R w BHA - 0 1", "more than two castling rights for a side"},
        {"4k3/8/8/8/8/8/8/RR2K2R w X - 0 1", "unknown letter in the castling rights"},
        {"4k3/8/8/8/8/8/8/RR2K2R w AB - 0 1", "two castling rights on one side of the king"},
    };
    for (const auto& c : cas) EXPECT_EQ(ChargerFen(*m, c.Fen, true), c.Erreur) << c.Fen;
    // Without Chess960 a file letter is refused as it always was.
    EXPECT_EQ(ChargerFen(*m, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"),
              "castling rights are KQkq or -");
}

// X-FEN's KQkq name the outermost rooks: the same position as its Shredder-FEN.
TEST_F(Chess960Test, XFenEtShredderFenDonnentLaMemePosition) {
    Fen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true);
    const uint64_t xfen = m->CleHachage;
    EXPECT_EQ(std::string(EcrireFen(*m).Vue()),
              "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
    Fen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true);
    EXPECT_EQ(m->CleHachage, xfen);
    EXPECT_EQ(m->RoqueSurTour, 1);
}

}  // namespace
