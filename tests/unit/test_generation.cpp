// The attack test, the legal move list and the capture list.
#include <cstring>
#include <string>

#include "movegen/attaques.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"
#include "position_test.h"

namespace {

class GenerationTest : public MoteurTest {
protected:
    // The list of the current ply as "e2e4 b7a8q ...", a '*' after each capture
    // when the full list marks it.
    std::string Liste(bool prises = false) {
        std::string texte;
        const TListeCoups& liste = m->ListeCoups[m->Ply];
        for (int32_t i = 1; i <= liste.NbCoups; ++i) {
            const TEntreeCoup& e = liste.Coups[i];
            if (!texte.empty()) texte += ' ';
            texte += TexteCoup(*m, m->Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion).Vue();
            if (prises && e.Prise == 1) texte += '*';
        }
        return texte;
    }
    std::string Coups(const char* fen) {
        Fen(fen);
        GenererCoups(*m);
        return Liste(true);
    }
    std::string Captures(const char* fen) {
        Fen(fen);
        const TInstantane avant = TInstantane::De(*m);
        GenererCaptures(*m);
        EXPECT_TRUE(TInstantane::De(*m) == avant);
        return Liste();
    }
};

TEST_F(GenerationTest, RoiEnEchecSelonLesPieces) {
    const struct {
        const char* Fen;
        int32_t Side;
        bool Attendu;
    } cas[] = {
        {"4k3/8/8/8/8/5n2/4PP2/4K3 w - - 0 1", 1, true},  // knights jump over
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", 1, true},
        {"4k3/8/8/5p2/4K3/8/8/8 w - - 0 1", 1, true},
        {"4k3/8/8/8/4K3/3p4/8/8 w - - 0 1", 1, false},
        {"4k3/8/8/8/4K3/5p2/8/8 w - - 0 1", 1, false},
        {"4k3/1b6/2p5/8/4K3/8/8/8 w - - 0 1", 1, false},  // the pawn hides the bishop
        {"4k3/1b6/8/8/4K3/8/8/8 w - - 0 1", 1, true},
        {"8/8/8/4k3/3P4/8/8/4K3 b - - 0 1", 2, true},
        {"8/8/8/4k3/5P2/8/8/4K3 b - - 0 1", 2, true},
        {"8/8/3P4/4k3/8/8/8/4K3 b - - 0 1", 2, false},
        {"4k3/8/8/8/8/2q5/3r4/4K3 w - - 0 1", 1, false},  // rook on a diagonal hides the queen
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, true},
        {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", 1, false},
        {"8/8/8/8/8/4k3/8/4K3 w - - 0 1", 1, false},  // two squares apart
        {"8/8/8/8/8/4k3/8/4K3 w - - 0 1", 2, false},
        {"4k3/8/8/8/8/8/8/4K2q w - - 0 1", 1, true},
        {"4k3/8/8/8/7b/8/8/4K3 w - - 0 1", 1, true},
        {"4k3/8/8/8/7b/8/5P2/4K3 w - - 0 1", 1, false},
    };
    for (const auto& c : cas) {
        Fen(c.Fen);
        EXPECT_EQ(RoiEnEchec(*m, c.Side), c.Attendu) << c.Fen << " side " << c.Side;
        m->Trait = 3 - m->Trait;  // the side to move plays no part
        EXPECT_EQ(RoiEnEchec(*m, c.Side), c.Attendu) << c.Fen << " side " << c.Side;
    }
}

TEST_F(GenerationTest, RoisCoteACote) {
    Fen("8/8/8/8/8/2k5/8/4K3 b - - 0 1");
    JouerCoup(*m, 19, 12, -1);  // the black king steps next to the white one
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    EXPECT_TRUE(RoiEnEchec(*m, 2));
}

TEST_F(GenerationTest, PiecesPromuesEtPiecesPrises) {
    // A third black knight takes a pawn's number, as if promoted, and attacks like any knight.
    Fen("1nn1k3/8/8/8/8/5n2/8/4K3 w - - 0 1");
    EXPECT_EQ(m->Pieces[m->Echiquier[22]].Type, Cavalier);
    EXPECT_LE(m->Echiquier[22], 24);
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    Fen("1nn1k3/8/8/8/8/5n2/8/6K1 w - - 0 1");
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    // A second queen attacks along every direction.
    Fen("3qk3/8/8/8/8/8/8/q3K3 w - - 0 1");
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    Fen("3qk3/8/8/8/8/8/8/4K2q w - - 0 1");
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    // A captured knight no longer attacks, though its type stays.
    Fen("4k3/8/8/8/8/5n2/8/4KR2 w - - 0 1");
    EXPECT_TRUE(RoiEnEchec(*m, 1));
    const int32_t cavalier = m->Echiquier[22];
    JouerCoup(*m, 6, 22, -1);
    EXPECT_EQ(m->Pieces[cavalier].Emplacement, -1);
    EXPECT_EQ(m->Pieces[cavalier].Type, Cavalier);
    EXPECT_FALSE(RoiEnEchec(*m, 1));
}

TEST_F(GenerationTest, ListeDeDepartDansLOrdre) {
    Jouer("");
    GenererCoups(*m);
    EXPECT_EQ(Liste(true),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
              "b1a3 b1c3 g1f3 g1h3");
    for (int32_t i = 1; i <= 20; ++i) EXPECT_EQ(m->ListeCoups[1].Coups[i].Promotion, -1);
}

TEST_F(GenerationTest, OrdresDesCoupsParticuliers) {
    const struct {
        const char* Fen;
        const char* Attendu;
    } cas[] = {
        // Promotions: push first, then the captures; N, B, R, Q each time.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         "b7b8n b7b8b b7b8r b7b8q b7a8n* b7a8b* b7a8r* b7a8q* e1f1 e1d1 e1d2 e1e2 e1f2"},
        // King-side castling last among the king's moves; queen side needs b1 empty.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1f1 e1d1 e1d2 e1e2 e1f2 e1g1"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1f1 e1d1 e1d2 e1e2 e1f2 e1c1"},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1",
         "b1a3 b1c3 b1d2 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1f1 e1d1 e1d2 e1e2 e1f2"},
        // A bishop on c4 covers f1: no castling; and none out of check.
        {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1",
         "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1d2 e1f2"},
        {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", "e1d2 e1e2 e1f2"},
        // En passant, from both sides and both edges.
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "b5b6 b5a6* e1f1 e1d1 e1d2 e1e2 e1f2"},
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", "g5g6 g5h6* e1f1 e1d1 e1d2 e1e2 e1f2"},
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "b4b3 b4a3* e8f8 e8f7 e8e7 e8d7 e8d8"},
        {"4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1", "g4g3 g4h3* e8f8 e8f7 e8e7 e8d7 e8d8"},
        // A pinned piece stays on its line; the kings never stand side by side.
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e3 e2e4 e2e5 e2e6 e2e7* e1f1 e1d1 e1d2 e1f2"},
        {"8/8/8/8/8/4k3/8/4K3 w - - 0 1", "e1f1 e1d1"},
        // Mate and stalemate: no move.
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", ""},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Coups(c.Fen), c.Attendu) << c.Fen;
        EXPECT_TRUE(PositionCoherente(*m)) << c.Fen;
    }
}

TEST_F(GenerationTest, CapturesDuQuiescence) {
    const struct {
        const char* Fen;
        const char* Attendu;
    } cas[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n a7a8b a7a8r a7a8q"},
        {"q3k3/8/8/p7/8/8/8/R3K3 w - - 0 1", ""},  // the pawn is no target and hides the queen
        {"4k3/8/8/8/2p1r3/8/3N4/4K3 w - - 0 1", "d2e4"},
        {"4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", "e1d2"},
        {"4k3/8/8/8/8/2b5/3n4/4K3 w - - 0 1", ""},  // the knight is defended
        {"4k3/8/8/8/8/8/2PP3K/3q4 b - - 0 1", ""},  // a queen that could take only pawns
        {"4k2r/6P1/8/8/8/8/8/4K3 w - - 0 1", "g7g8n g7g8b g7g8r g7g8q g7h8n g7h8b g7h8r g7h8q"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ""},  // no en passant
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},   // no castling
        {"4k3/8/8/8/8/4r3/4B3/4K3 w - - 0 1", ""},  // the pinned bishop may not take
    };
    for (const auto& c : cas) EXPECT_EQ(Captures(c.Fen), c.Attendu) << c.Fen;

    // A promoted black knight is a target like any knight.
    Fen("4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1");
    JouerCoup(*m, 10, 2, Cavalier);  // b2b1=N
    GenererCaptures(*m);
    EXPECT_EQ(Liste(), "a1b1");
}

// Every node of a small tree: the tactical list is the full list's captures
// and queen promotions, in the same relative order, marked as captures alike,
// and leaves the position as it was.
uint64_t ComparerTactiques(TPosition& m, int32_t profondeur) {
    GenererCoups(m);
    const TListeCoups& tout = m.ListeCoups[m.Ply];
    std::string attendu;
    for (int32_t i = 1; i <= tout.NbCoups; ++i) {
        const TEntreeCoup& e = tout.Coups[i];
        if (e.Prise == 0 && e.Promotion != Dame) continue;
        attendu += TexteCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion).Vue();
        attendu += e.Prise == 1 ? "* " : " ";
    }
    if (profondeur == 0) {
        const TInstantane avant = TInstantane::De(m);
        GenererTactiques(m);
        EXPECT_TRUE(TInstantane::De(m) == avant);
        std::string obtenu;
        const TListeCoups& tactiques = m.ListeCoups[m.Ply];
        for (int32_t i = 1; i <= tactiques.NbCoups; ++i) {
            const TEntreeCoup& e = tactiques.Coups[i];
            obtenu += TexteCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion).Vue();
            obtenu += e.Prise == 1 ? "* " : " ";
        }
        EXPECT_EQ(obtenu, attendu);
        return obtenu.empty() ? 0 : 1;
    }
    uint64_t avecTactiques = 0;
    const int32_t n = tout.NbCoups;
    for (int32_t i = 1; i <= n; ++i) {
        const TEntreeCoup e = m.ListeCoups[m.Ply].Coups[i];
        JouerCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
        avecTactiques += ComparerTactiques(m, profondeur - 1);
        AnnulerCoup(m);
    }
    return avecTactiques;
}

TEST_F(GenerationTest, TactiquesSontLesPrisesEtPromotionsDameDuListeComplete) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",  // en passant
        "4k3/8/8/KpP4r/8/8/8/8 w - b6 0 1",   // en passant uncovering the king
        "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",   // promotions, pushed and taking
        "4k3/8/8/8/8/4r3/4B3/4K3 w - - 0 1",  // a pinned piece
        "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",    // the king takes, in check
    };
    uint64_t avecTactiques = 0;
    for (const char* fen : positions) {
        Fen(fen);
        avecTactiques += ComparerTactiques(*m, 2);
        EXPECT_TRUE(PositionCoherente(*m)) << fen;
    }
    EXPECT_GT(avecTactiques, 1000u);  // the tree reaches captures, not only quiet leaves
}

// Every pair of squares with every promotion, at every node of a small tree:
// CoupLegal says yes exactly for the full list's moves, with the same entry.
void ComparerCoupLegal(TPosition& m, int32_t profondeur, uint64_t& testes) {
    GenererCoups(m);
    const TListeCoups tout = m.ListeCoups[m.Ply];
    // [from][to][promotion + 1] the list's entry, 0 when none.
    static int16_t indice[65][65][7];
    std::memset(indice, 0, sizeof(indice));
    for (int32_t i = 1; i <= tout.NbCoups; ++i) {
        const TEntreeCoup& x = tout.Coups[i];
        indice[m.Pieces[x.Piece].Emplacement][x.Arrivee][x.Promotion + 1] = static_cast<int16_t>(i);
    }
    const TInstantane avant = TInstantane::De(m);
    for (int32_t de = 1; de <= 64; ++de) {
        for (int32_t vers = 1; vers <= 64; ++vers) {
            for (const int32_t promotion : {AucunePromotion, Cavalier, Fou, Tour, Dame}) {
                const int32_t i = indice[de][vers][promotion + 1];
                TEntreeCoup e{};
                const bool legal = CoupLegal(m, de, vers, promotion, e);
                ++testes;
                ASSERT_EQ(legal, i != 0) << TexteCoup(m, de, vers, promotion).Vue();
                if (!legal) continue;
                EXPECT_EQ(e.Piece, tout.Coups[i].Piece);
                EXPECT_EQ(e.Prise, tout.Coups[i].Prise);
            }
        }
    }
    EXPECT_TRUE(TInstantane::De(m) == avant);
    if (profondeur == 0) return;
    for (int32_t i = 1; i <= tout.NbCoups; ++i) {
        const TEntreeCoup& e = tout.Coups[i];
        JouerCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
        ComparerCoupLegal(m, profondeur - 1, testes);
        AnnulerCoup(m);
    }
}

TEST_F(GenerationTest, CoupLegalSansLaListe) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/KpP4r/8/8/8/8 w - b6 0 1",        // en passant uncovering the king
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",    // castling both ways
        "r3k2r/8/8/8/8/8/6p1/R3K2R b KQkq - 0 1",  // promotions, castling through attack
        "4k3/8/8/8/8/4r3/4B3/4K3 w - - 0 1",       // a pinned piece
        "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",         // in check
    };
    uint64_t testes = 0;
    for (const char* fen : positions) {
        Fen(fen);
        ComparerCoupLegal(*m, 1, testes);
        EXPECT_TRUE(PositionCoherente(*m)) << fen;
    }
    EXPECT_GT(testes, 1000000u);
}

}  // namespace
