// Making and taking back moves: the journal, the key, the rights, and round
// trips over random games that compare every field.
#include <random>

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/nouvelle_partie.h"
#include "position_test.h"

namespace {

using CoupsTest = MoteurTest;

TEST_F(CoupsTest, PoussePionDeDeuxCases) {
    const TInstantane avant = TInstantane::De(*m);
    JouerCoup(*m, 13, 29, -1);
    EXPECT_EQ(m->PriseEnPassant, 21);
    EXPECT_EQ(m->DemiCoups, 0);
    EXPECT_EQ(m->Trait, Noir);
    EXPECT_EQ(m->Ply, 2);
    EXPECT_EQ(m->Journal[1].NbEcritures, 8);
    EXPECT_TRUE(PositionCoherente(*m));
    AnnulerCoup(*m);
    EXPECT_TRUE(TInstantane::De(*m) == avant);
}

TEST_F(CoupsTest, PositionInitialeDonneLePointDeDepart) {
    PositionInitiale(*m);
    EXPECT_EQ(m->CleHachage, m->HistoriqueCles[1]);
    uint64_t cle = 0;
    for (int32_t n = 1; n <= 32; ++n) cle ^= m->ClesPieces[n][m->Pieces[n].Emplacement];
    EXPECT_EQ(m->CleHachage, cle);
    EXPECT_EQ(m->Echiquier[5], 16);
    EXPECT_EQ(m->Echiquier[61], 32);
    for (int32_t c = 17; c <= 48; ++c) EXPECT_EQ(m->Echiquier[c], 0);
    EXPECT_EQ(m->Materiel, 0);
    EXPECT_EQ(m->NbPieces[1], 16);
    EXPECT_EQ(m->NbPieces[2], 16);
    // A second new game after a long game gives the same fields.
    const TInstantane premiere = TInstantane::De(*m);
    for (int32_t i = 0; i < 130; ++i) {
        static const int32_t navette[4][2] = {{7, 22}, {63, 46}, {22, 7}, {46, 63}};
        JouerCoup(*m, navette[i % 4][0], navette[i % 4][1], -1);
    }
    EXPECT_EQ(m->Ply, 131);
    PositionInitiale(*m);
    EXPECT_TRUE(TInstantane::De(*m) == premiere);
}

TEST_F(CoupsTest, PetitRoqueBlanc) {
    Jouer("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
    const uint64_t cle = m->CleHachage;
    JouerCoup(*m, 5, 7, -1);
    EXPECT_EQ(m->Echiquier[7], 16);
    EXPECT_EQ(m->Echiquier[6], 14);
    EXPECT_EQ(m->Echiquier[8], 0);
    EXPECT_EQ(m->RoqueFaitBlanc, 1);
    EXPECT_EQ(m->RoquePetitBlanc, -1);
    EXPECT_EQ(m->RoqueGrandBlanc, -1);
    EXPECT_EQ(m->Journal[m->Ply - 1].NbEcritures, 14);
    EXPECT_EQ(m->CleHachage, cle ^ m->CleTrait ^ m->CleRoquePetitBlanc ^ m->CleRoqueGrandBlanc ^
                                 m->ClesPieces[16][5] ^ m->ClesPieces[16][7] ^
                                 m->ClesPieces[14][8] ^ m->ClesPieces[14][6]);
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(CoupsTest, DroitsPerdusUneSeuleFois) {
    // King moves lose both rights; the second king move XORs nothing more.
    Jouer("e2e4 e7e5 e1e2 e8e7");
    const uint64_t cle = m->CleHachage;
    JouerCoup(*m, 13, 5, -1);  // e2e1
    EXPECT_EQ(m->CleHachage, cle ^ m->CleTrait ^ m->ClesPieces[16][13] ^ m->ClesPieces[16][5]);
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(CoupsTest, TourNoireDeH8PartieOuPrise) {
    // Moving from h8 and being captured on h8 both remove the black king-side right alone.
    Fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    uint64_t cle = m->CleHachage;
    JouerCoup(*m, 64, 56, -1);
    EXPECT_EQ(m->RoquePetitNoir, -1);
    EXPECT_EQ(m->RoqueGrandNoir, 0);
    EXPECT_EQ(m->CleHachage, cle ^ m->CleTrait ^ m->CleRoquePetitNoir ^ m->ClesPieces[30][64] ^
                                 m->ClesPieces[30][56]);
    Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    cle = m->CleHachage;
    JouerCoup(*m, 8, 64, -1);  // white rook takes on h8
    EXPECT_EQ(m->RoquePetitNoir, -1);
    EXPECT_EQ(m->RoqueGrandNoir, 0);
    EXPECT_EQ(m->RoquePetitBlanc, -1);
    EXPECT_EQ(m->RoqueGrandBlanc, 0);
    EXPECT_EQ(m->CleHachage, cle ^ m->CleTrait ^ m->CleRoquePetitNoir ^ m->CleRoquePetitBlanc ^
                                 m->ClesPieces[14][8] ^ m->ClesPieces[14][64] ^
                                 m->ClesPieces[30][64]);
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(CoupsTest, TourPromueNeToucheAucunDroit) {
    // A pawn promoted to a rook that moves or is captured leaves every right in place.
    Fen("r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1");
    JouerCoup(*m, 50, 58, Tour);  // b7b8=R
    JouerCoup(*m, 15, 7, Tour);   // g2g1=R, black
    JouerCoup(*m, 58, 59, -1);    // the promoted white rook moves
    JouerCoup(*m, 7, 6, -1);      // the promoted black rook moves
    EXPECT_EQ(m->RoquePetitBlanc, 0);
    EXPECT_EQ(m->RoqueGrandBlanc, 0);
    EXPECT_EQ(m->RoquePetitNoir, 0);
    EXPECT_EQ(m->RoqueGrandNoir, 0);
    JouerCoup(*m, 59, 6, -1);  // white's promoted rook takes black's promoted rook
    EXPECT_EQ(m->RoquePetitNoir, 0);
    EXPECT_EQ(m->RoqueGrandNoir, 0);
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(CoupsTest, PriseEnPassant) {
    Jouer("e2e4 a7a6 e4e5 d7d5");
    const int32_t noirs = m->NbPieces[2];
    JouerCoup(*m, 37, 44, -1);  // e5xd6
    EXPECT_EQ(m->Echiquier[36], 0);
    EXPECT_EQ(m->Echiquier[44], 5);
    EXPECT_EQ(m->NbPieces[2], noirs - 1);
    EXPECT_EQ(m->Materiel, 100);
    EXPECT_EQ(m->DemiCoups, 0);
    EXPECT_EQ(m->Pieces[20].Emplacement, -1);
    EXPECT_TRUE(PositionCoherente(*m));
}

TEST_F(CoupsTest, PromotionEtPaireDeFous) {
    Fen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const uint64_t cle = m->CleHachage;
    const int32_t materiel = m->Materiel;
    const int32_t pion = m->Echiquier[49];
    JouerCoup(*m, 49, 57, Dame);
    EXPECT_EQ(m->Materiel, materiel + 875);
    EXPECT_EQ(m->CleHachage, cle ^ m->CleTrait ^ m->ClesPieces[pion][49] ^ m->ClesPieces[pion][57]);
    AnnulerCoup(*m);
    JouerCoup(*m, 49, 58, Dame);  // takes the knight
    EXPECT_EQ(m->Materiel, materiel + 875 + 325);
    EXPECT_EQ(m->Pieces[pion].Type, Dame);
    EXPECT_EQ(m->Pieces[pion].Valeur, 975);
    EXPECT_TRUE(PositionCoherente(*m));

    Jouer("e2e4 g7g6 d2d4 f8g7 c1h6 g7h6");  // bishop 11 captured
    EXPECT_EQ(m->PaireFousBlanc, 0);
    EXPECT_EQ(m->PaireFousNoir, 1);
}

// Every legal move of every position of a random game is made and taken back:
// afterwards every field is as before, and after the move the key equals one
// computed from scratch.
TEST_F(CoupsTest, AllerRetourSurDesPartiesAleatoires) {
    const char* departs[] = {
        "",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    };
    std::mt19937 hasard(12345);
    int64_t essais = 0;
    for (const char* fen : departs)
        for (int32_t partie = 0; partie < 6; ++partie) {
            PositionInitiale(*m);
            if (*fen != 0) Fen(fen);
            for (int32_t ply = 0; ply < 160; ++ply) {
                GenererCoups(*m);
                const TListeCoups& liste = m->ListeCoups[m->Ply];
                const int32_t n = liste.NbCoups;
                if (n == 0) break;
                const TInstantane avant = TInstantane::De(*m);
                for (int32_t i = 1; i <= n; ++i) {
                    const TEntreeCoup e = liste.Coups[i];
                    JouerCoup(*m, m->Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
                    ASSERT_TRUE(PositionCoherente(*m)) << "ply " << ply << " move " << i;
                    AnnulerCoup(*m);
                    ASSERT_TRUE(TInstantane::De(*m) == avant) << "ply " << ply << " move " << i;
                    ++essais;
                }
                const TEntreeCoup e = liste.Coups[1 + hasard() % static_cast<uint32_t>(n)];
                JouerCoup(*m, m->Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
            }
        }
    EXPECT_GT(essais, 10000);
}

}  // namespace
