// The "go" and "test" commands: clock values read from the line, the answer
// line, and the positions with nothing to play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canal_test.h"
#include "commands/go.h"
#include "movegen/attaques.h"
#include "recherche_commun.h"

namespace {

using namespace recherche_test;

struct TCasValeur {
    const char* Ligne;
    const char* Mot;
    const char* Texte;  // ExtraireValeur
    int32_t Valeur;     // ValeurEntiere with default 77
};

const TCasValeur CasValeur[] = {
    {"go wtime 500 btime 400", "wtime", "500", 500},
    {"go wtime 500 btime 400", "btime", "400", 400},
    {"go wtime 500 btime 400", "winc", "", 77},
    {"go xwtime 5", "wtime", "5", 5},
    {"go wtime -20 btime 900", "wtime", "-20", -20},
    {"go wtime +15", "wtime", "+15", 15},
    {"go wtime", "wtime", "", 77},
    {"go wtime    ", "wtime", "", 77},
    {"go wtime \t 42 \t", "wtime", "42", 42},
    {"go wtime12 btime 3", "wtime", "12", 12},
    {"go wtime 2147483647", "wtime", "2147483647", 2147483647},
    {"go wtime -2147483648", "wtime", "-2147483648", INT32_MIN},
    {"go wtime 2147483648", "wtime", "2147483648", 77},
    {"go wtime -2147483649", "wtime", "-2147483649", 77},
    {"go wtime 99999999999999999999999", "wtime", "99999999999999999999999", 77},
    {"go wtime 12x", "wtime", "12x", 77},
    {"go wtime abc", "wtime", "abc", 77},
    {"go wtime -", "wtime", "-", 77},
    {"go wtime +-3", "wtime", "+-3", 77},
    {"go wtime 5 wtime 6", "wtime", "5", 5},
    {"go movetime 100", "time", "100", 100},
    {"go infinite", "wtime", "", 77},
};

TEST(Go, ExtraireValeurEtValeurEntiere) {
    for (const TCasValeur& c : CasValeur) {
        EXPECT_EQ(c.Texte, ExtraireValeur(c.Ligne, c.Mot)) << c.Ligne << " / " << c.Mot;
        EXPECT_EQ(c.Valeur, ValeurEntiere(c.Ligne, c.Mot, 77)) << c.Ligne << " / " << c.Mot;
    }
}

// Replies in Lignes; the search's reports are kept apart.
TCanalMemoire Memoire;
std::vector<std::string>& Lignes = Memoire.Lignes;
const TCanal Capturer = Memoire.Canal();

struct TCasHorloge {
    const char* Ligne;
    int32_t TempsBlanc, TempsNoir, IncrementBlanc, IncrementNoir;
};

const TCasHorloge CasHorloge[] = {
    {"go", 1000, 1000, 0, 0},
    {"go infinite", 1000, 1000, 0, 0},
    {"go depth 7", 1000, 1000, 0, 0},
    {"go movetime 100", 1000, 1000, 0, 0},
    {"go wtime -20 btime 900", -20, 900, 0, 0},
    {"go wtime 1 btime 2 winc 3 binc 4", 1, 2, 3, 4},
    {"go btime 2700 winc 0 binc x", 1000, 2700, 0, 0},
};

TEST(Go, HorlogesEtUneSeuleIteration) {
    // With a budget of 0 (every case here) the first iteration still runs to its
    // end and is the only one: a legal move is played and answered.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasHorloge& c : CasHorloge) {
        JouerListe(m, "e2e4 e7e5");
        m.DerniereChaineMouvement.Affecter("e2e4 e7e5 ");
        Lignes.clear();
        CommandeGo(m, c.Ligne, Capturer);
        EXPECT_EQ(c.TempsBlanc, m.TempsBlanc) << c.Ligne;
        EXPECT_EQ(c.TempsNoir, m.TempsNoir) << c.Ligne;
        EXPECT_EQ(c.IncrementBlanc, m.IncrementBlanc) << c.Ligne;
        EXPECT_EQ(c.IncrementNoir, m.IncrementNoir) << c.Ligne;
        EXPECT_EQ(1, m.Recherche.ProfondeurIteration) << c.Ligne;
        ASSERT_EQ(1u, Lignes.size()) << c.Ligne;
        ASSERT_EQ(0u, Lignes[0].rfind("bestmove ", 0)) << Lignes[0];
        const std::string coup = Lignes[0].substr(9);
        EXPECT_EQ("e2e4 e7e5 " + coup + " ", m.DerniereChaineMouvement.Vue()) << c.Ligne;
        // The move is on the board: taken back, it is legal in the position before.
        ASSERT_EQ(4, m.Position.Ply) << c.Ligne;
        AnnulerCoup(m.Position);
        EXPECT_TRUE(EstLegal(m.Position, coup)) << coup;
    }
}

struct TCasSansCoup {
    const char* Nom;
    const char* Fen;  // "" : the moves below from a new game
    const char* Coups;
};

const TCasSansCoup CasSansCoup[] = {
    {"mat du berger inverse", "", "f2f3 e7e5 g2g4 d8h4"},
    {"pat", "6rk/8/8/8/8/8/r7/7K w - - 0 1", ""},
    {"mat des noirs", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", ""},
};

TEST(Go, RienAJouer) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasSansCoup& c : CasSansCoup) {
        if (*c.Fen == 0) {
            JouerListe(m, c.Coups);
        } else {
            ChargerPosition(m, c.Fen);
        }
        m.DerniereChaineMouvement.Affecter("f2f3 ");
        const int32_t ply = m.Position.Ply;
        const uint64_t cle = m.Position.CleHachage;
        Lignes.clear();
        CommandeGo(m, "go wtime 60000 btime 60000 winc 5 binc 6", Capturer);
        EXPECT_EQ(std::vector<std::string>{"bestmove 0000"}, Lignes) << c.Nom;
        EXPECT_EQ("f2f3 ", m.DerniereChaineMouvement.Vue()) << c.Nom;
        EXPECT_EQ(ply, m.Position.Ply) << c.Nom;
        EXPECT_EQ(cle, m.Position.CleHachage) << c.Nom;
        EXPECT_EQ(60000, m.TempsBlanc) << c.Nom;
        EXPECT_EQ(6, m.IncrementNoir) << c.Nom;
    }
}

std::string AllersRetours(int32_t n) {
    std::string coups;
    for (int32_t k = 0; k < n; ++k) coups += "g1f3 g8f6 f3g1 f6g8 ";
    return coups;
}

TEST(Go, PartieAuBoutDesTableaux) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    // Knights out and back to ply 585: the search tree runs into the last plies
    // and stops there.
    JouerListe(m, AllersRetours(146));
    ASSERT_EQ(PlyMaximum - 5, m.Position.Ply);
    m.DerniereChaineMouvement.Vider();
    Lignes.clear();
    m.ProfondeurLimite = 7;
    CommandeGo(m, "go wtime 100000000 btime 100000000", Capturer);
    ASSERT_EQ(1u, Lignes.size());
    ASSERT_EQ(PlyMaximum - 4, m.Position.Ply);
    AnnulerCoup(m.Position);
    EXPECT_TRUE(EstLegal(m.Position, Lignes[0].substr(9))) << Lignes[0];

    // 588 plies take the game to ply 589, the last ply the engine searches; one
    // ply further it only answers the null move.
    JouerListe(m, AllersRetours(147));
    ASSERT_EQ(PlyMaximum - 1, m.Position.Ply);
    m.DerniereChaineMouvement.Vider();
    Lignes.clear();
    m.ProfondeurLimite = 6;
    CommandeGo(m, "go wtime 100000 btime 100000", Capturer);
    ASSERT_EQ(1u, Lignes.size());
    const std::string coup = Lignes[0].substr(9);
    ASSERT_EQ(PlyMaximum, m.Position.Ply);
    AnnulerCoup(m.Position);
    EXPECT_TRUE(EstLegal(m.Position, coup)) << coup;
    VerifierCoup(m.Position, TexteVersCase(coup.substr(0, 2)), TexteVersCase(coup.substr(2, 2)),
                 -1);
    ASSERT_EQ(PlyMaximum, m.Position.Ply);

    Lignes.clear();
    m.DerniereChaineMouvement.Affecter("g1f3 ");
    CommandeGo(m, "go wtime 100000 btime 100000", Capturer);
    EXPECT_EQ(std::vector<std::string>{"bestmove 0000"}, Lignes);
    EXPECT_EQ(PlyMaximum, m.Position.Ply);
    EXPECT_EQ("g1f3 ", m.DerniereChaineMouvement.Vue());
}

TEST(Go, CommandeTest) {
    // The scripted opening: the echoed protocol lines, then black's answer to 1.e4
    // after a search under the plain budget of 9800 ms.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    JouerListe(m, "d2d4");
    Lignes.clear();
    CommandeTest(m, Capturer);
    ASSERT_EQ(5u, Lignes.size());
    EXPECT_EQ("uci", Lignes[0]);
    EXPECT_EQ("ucinewgame", Lignes[1]);
    EXPECT_EQ("position moves e2e4", Lignes[2]);
    EXPECT_EQ("go", Lignes[3]);
    ASSERT_EQ(0u, Lignes[4].rfind("bestmove ", 0)) << Lignes[4];
    const std::string coup = Lignes[4].substr(9);
    EXPECT_EQ(coup + " ", m.DerniereChaineMouvement.Vue());
    EXPECT_EQ(9800u, m.Recherche.TempsAlloue);
    EXPECT_EQ(1000, m.TempsBlanc);
    EXPECT_EQ(10000, m.IncrementNoir);
    ASSERT_EQ(3, m.Position.Ply);
    AnnulerCoup(m.Position);
    EXPECT_TRUE(EstLegal(m.Position, coup)) << coup;
    EXPECT_GT(m.Recherche.ProfondeurIteration, 1);  // a real search, not a budget of 0
}

}  // namespace
