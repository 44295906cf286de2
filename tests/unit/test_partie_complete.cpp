// The full protocol's operations below its front end: FEN text both ways, move
// texts checked against the legal moves, long games moved down the per-ply
// arrays, and the limits of a "go".
#include <gtest/gtest.h>

#include <string>

#include "commands/partie_complete.h"
#include "movegen/coups_legaux.h"
#include "recherche_commun.h"
#include "search/classic/recherche.h"
#include "search/classic/reflechir.h"

namespace {

using namespace recherche_test;

TEST(Fen, EcrireFenRendLaFenLue) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP3/2N2N2/PPPQ1PPP/R3K2R b Kq - 4 8",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/4P1k1/8/8/8/8/6K1/8 w - - 37 90",
        "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 41",
    };
    TMoteur moteur;
    for (const char* fen : fens) {
        ASSERT_EQ("", ChargerFen(moteur.m->Position, fen)) << fen;
        EXPECT_EQ(fen, EcrireFen(moteur.m->Position).Vue());
    }
    // After moves: the en passant square of a double step, the rights and the
    // move number of the game so far.
    JouerListe(*moteur.m, "e2e4 g8f6 e1e2 f6g8 a2a4");
    EXPECT_EQ("rnbqkbnr/pppppppp/8/8/P3P3/8/1PPPKPPP/RNBQ1BNR b kq a3 0 3",
              EcrireFen(moteur.m->Position).Vue());
}

TEST(Fen, UnTexteRefuseLaissePositionIntacte) {
    // Every field is checked before the board is touched.
    const char* refusees[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x",
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
        "rnbqkknr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1",
        "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w - - 0 1",
    };
    TMoteur moteur;
    JouerListe(*moteur.m, "d2d4 d7d5");
    const std::string avant(EcrireFen(moteur.m->Position).Vue());
    for (const char* fen : refusees) {
        EXPECT_NE("", ChargerFen(moteur.m->Position, fen)) << fen;
        EXPECT_EQ(avant, EcrireFen(moteur.m->Position).Vue()) << fen;
        EXPECT_EQ(3, moteur.m->Position.Ply) << fen;
    }
}

TEST(CoupsLegaux, TexteDesCoups) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    ASSERT_EQ("", ChargerFen(m.Position, "r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    struct TCas {
        const char* Texte;
        bool Legal;
    };
    const TCas cas[] = {
        {"e1g1", true},  {"e1c1", true},   {"b7b8q", true}, {"b7a8N", true},
        {"b7b8", false}, {"b7b8k", false}, {"e1e3", false}, {"e1g1q", false},
        {"e1", false},   {"e1g1 ", false}, {"i1g1", false}, {"a1a8", true},
    };
    for (const TCas& c : cas) {
        TCoupLigne coup;
        EXPECT_EQ(c.Legal, CoupLegalDuTexte(m.Position, c.Texte, coup)) << c.Texte;
    }
    // A list stops at its first illegal move, the moves before it played.
    EXPECT_EQ("e8g8", JouerCoupsTexte(m.Position, "e1g1  a8a1\te8g8 a7a8"));
    EXPECT_EQ(3, m.Position.Ply);
}

TEST(PartieComplete, UneLonguePartieTientDansLesTableaux) {
    // 704 plies: the game is played on from a FEN of a recent position, with the
    // moves since the last capture played again, so repetitions are still seen.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    std::string coups = "e2e4 d7d5 e4d5 d8d5";
    for (int32_t k = 0; k < 175; ++k) coups += " g1f3 g8f6 f3g1 f6g8";
    const TRefusPosition refus = PoserPosition(m.Position, "", coups);
    ASSERT_EQ("", refus.Raison) << refus.Jeton;
    EXPECT_LT(m.Position.Ply, PlyRacinement);
    EXPECT_EQ("rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR w KQkq - 700 353",
              EcrireFen(m.Position).Vue());
    EXPECT_EQ(CleCalculee(m.Position), m.Position.CleHachage);
    EXPECT_TRUE(EstRepetition(m.Position));
    // The refused move is named; a bad FEN is named as a whole.
    EXPECT_EQ("e7e5", PoserPosition(m.Position, "", "e2e4 e7e5 e7e5").Jeton);
    EXPECT_EQ("8/8 w", PoserPosition(m.Position, "8/8 w", "").Jeton);
}

TEST(PartieComplete, LimitesDuGo) {
    struct TCas {
        const char* Nom;
        int64_t Temps, Adverse, Increment;  // -1: no clock
        int32_t CoupsRestants;
        int64_t TempsFixe;  // -1: none
        int32_t Marge;
        TModeTemps Mode;
        uint32_t Budget;
    };
    const TCas cas[] = {
        // A tenth plus the increment, half the lead, less 300 ms, less the overhead.
        {"horloge", 60000, 60000, 1000, 0, -1, 10, TModeTemps::Partie, 6690},
        {"avance", 60000, 20000, 0, 0, -1, 0, TModeTemps::Partie, 25700},
        {"jamais plus que la moitie", 1000, 0, 5000, 0, -1, 0, TModeTemps::Partie, 500},
        {"jamais negatif", 100, 100, 0, 0, -1, 10, TModeTemps::Partie, 0},
        {"coups restants", 60000, 60000, 0, 19, -1, 10, TModeTemps::Partie, 2990},
        {"dernier coup avant le controle", 60000, 60000, 0, 1, -1, 0, TModeTemps::Partie, 30000},
        {"temps fixe", -1, -1, 0, 0, 500, 10, TModeTemps::TempsFixe, 490},
        {"temps fixe sous la marge", -1, -1, 0, 0, 5, 10, TModeTemps::TempsFixe, 0},
        {"temps fixe: l'horloge ne compte pas", 60000, 60000, 0, 0, 10000, 10,
         TModeTemps::TempsFixe, 9990},
        {"sans horloge", -1, -1, 0, 0, -1, 10, TModeTemps::SansChrono, 0},
    };
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCas& c : cas) {
        JouerListe(m, "e2e4");  // black to move: black's clock counts
        TParametresGo p{};
        p.TempsFixe = c.TempsFixe;
        if (c.Temps >= 0) {
            p.TempsDonne[Noir] = p.TempsDonne[Blanc] = true;
            p.Temps[Noir] = c.Temps;
            p.Temps[Blanc] = c.Adverse;
            p.Increment[Noir] = c.Increment;
        }
        p.CoupsRestants = c.CoupsRestants;
        const TLimites l = LimitesGo(p, m.Position.Trait, c.Marge);
        EXPECT_EQ(c.Mode, l.Mode) << c.Nom;
        if (c.Mode != TModeTemps::SansChrono) {
            EXPECT_EQ(c.Budget, l.TempsAlloue) << c.Nom;
        }
        EXPECT_EQ(c.Temps >= 0 || c.TempsFixe >= 0, AUneLimite(p)) << c.Nom;
    }
    // Depth and mate bound the iterations; the smaller one holds.
    TParametresGo p{};
    p.TempsFixe = -1;
    p.Mat = 2;
    EXPECT_EQ(5, LimitesGo(p, m.Position.Trait, 0).Profondeur);
    p.Profondeur = 3;
    EXPECT_EQ(3, LimitesGo(p, m.Position.Trait, 0).Profondeur);
}

}  // namespace
