// The full protocol's lines during a search, read from a scripted line source
// instead of the console: what each one does, and the end of input.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "front/uci_complet.h"
#include "movegen/coups_legaux.h"
#include "position/nouvelle_partie.h"

namespace {

std::vector<std::string> Ecrites;
// The lines that come during a search; an empty one is a poll at which nothing
// has come yet.
std::vector<std::string> Script;
size_t Lues = 0;

void EcrireMemoire(void*, const std::string_view* morceaux, int32_t nombre) {
    std::string ligne;
    for (int32_t i = 0; i < nombre; ++i) ligne.append(morceaux[i]);
    Ecrites.push_back(ligne);
}

int32_t LireScript(void*, std::string_view& ligne) {
    if (Lues == Script.size()) return EntreeTerminee;
    ligne = Script[Lues++];
    return ligne.empty() ? 0 : 1;
}

class UciComplet : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Session = CreerSession();
        PreparerUci(*Session);
        Session->Canal.EcrireMorceaux = EcrireMemoire;
        Session->Uci.Source = TSourceLignes{nullptr, LireScript};
        Session->Moteur->ProfondeurLimite = 2;
    }
    static void TearDownTestSuite() { DetruireSession(Session); }
    void SetUp() override {
        PositionInitiale(*Session->Moteur);
        Session->Uci.PositionValide = false;
        Session->Uci.Quitter = false;
        Ecrites.clear();
        Lues = 0;
    }
    // The lines written, search reports left out.
    static std::vector<std::string> Reponses() {
        std::vector<std::string> r;
        for (const std::string& l : Ecrites) {
            if (!l.starts_with("info depth")) r.push_back(l);
        }
        return r;
    }
    static TSession* Session;
};
TSession* UciComplet::Session = nullptr;

TEST_F(UciComplet, LignesPendantUneRechercheSansFin) {
    // isready is answered at once, ponderhit without a ponder search does nothing,
    // and a position line ends the search, then is run after its bestmove.
    Script = {"isready", "ponderhit", "position startpos moves e2e4", "isready"};
    ASSERT_TRUE(RepondreUci(*Session, "go infinite"));
    const std::vector<std::string> r = Reponses();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "readyok");
    ASSERT_TRUE(r[1].starts_with("bestmove "));
    EXPECT_EQ(Lues, 3u);  // the last isready waits for the next line to be read
    // The bestmove was for the starting position; the waiting line then played e2e4.
    TSkarvolin& m = *Session->Moteur;
    EXPECT_EQ(m.Ply, 2);
    EXPECT_EQ(m.Trait, Noir);
    PositionInitiale(m);
    TCoupLigne c;
    EXPECT_TRUE(CoupLegalDuTexte(m, std::string_view(r[1]).substr(9, 4), c)) << r[1];
}

TEST_F(UciComplet, PonderhitPuisLimitesDuGo) {
    // After ponderhit the search ends by the limits of its go, without a stop.
    Script = {"ponderhit", ""};
    ASSERT_TRUE(RepondreUci(*Session, "go ponder depth 1"));
    const std::vector<std::string> r = Reponses();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].starts_with("bestmove ")) << r[0];
}

TEST_F(UciComplet, FinOuQuitPendantUneRecherche) {
    // The end of input, or quit, during a search ends the session with no bestmove.
    const std::vector<std::vector<std::string>> cas = {{}, {"isready", "quit", "isready"}};
    for (const auto& script : cas) {
        SetUp();
        Script = script;
        EXPECT_FALSE(RepondreUci(*Session, "go infinite"));
        EXPECT_TRUE(Session->Uci.Quitter);
        for (const std::string& l : Ecrites) EXPECT_FALSE(l.starts_with("bestmove")) << l;
        EXPECT_EQ(Lues, script.empty() ? 0u : 2u);
    }
}

}  // namespace
