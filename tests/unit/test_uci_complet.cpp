// The full protocol's lines during a search, which runs in its own thread while
// the session answers: what each line does, and quit.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "front/uci_complet.h"
#include "movegen/coups_legaux.h"
#include "position/nouvelle_partie.h"

namespace {

std::mutex Verrou;  // the search thread writes too
std::vector<std::string> Ecrites;

void EcrireMemoire(void*, const std::string_view* morceaux, int32_t nombre) {
    std::string ligne;
    for (int32_t i = 0; i < nombre; ++i) ligne.append(morceaux[i]);
    const std::lock_guard<std::mutex> verrou(Verrou);
    Ecrites.push_back(ligne);
}

class UciComplet : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Session = CreerSessionComplete();
        PreparerUci(*Session);
        Session->Canal.EcrireMorceaux = EcrireMemoire;
    }
    static void TearDownTestSuite() { DetruireSessionComplete(Session); }
    void SetUp() override {
        NouvellePartieComplete(Session->Partie);
        const std::lock_guard<std::mutex> verrou(Verrou);
        Ecrites.clear();
    }
    // The lines written so far, search reports left out.
    static std::vector<std::string> Reponses() {
        const std::lock_guard<std::mutex> verrou(Verrou);
        std::vector<std::string> r;
        for (const std::string& l : Ecrites) {
            if (!l.starts_with("info depth")) r.push_back(l);
        }
        return r;
    }
    // A moment for a search that should be running to go on running.
    static void Patienter() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
    static TSessionComplete* Session;
};
TSessionComplete* UciComplet::Session = nullptr;

TEST_F(UciComplet, LignesPendantUneRechercheSansFin) {
    // isready is answered at once, ponderhit without a ponder search and an unknown
    // line leave the search running, and a position line ends the search, then is
    // carried out after its bestmove.
    ASSERT_TRUE(RepondreUci(*Session, "go infinite"));
    for (const char* ligne : {"isready", "ponderhit", "frobnicate now"}) {
        ASSERT_TRUE(RepondreUci(*Session, ligne));
        Patienter();
        EXPECT_TRUE(RechercheEnCours(*Session)) << ligne;
    }
    ASSERT_TRUE(RepondreUci(*Session, "position startpos moves e2e4"));
    EXPECT_FALSE(RechercheEnCours(*Session));
    const std::vector<std::string> r = Reponses();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "readyok");
    EXPECT_EQ(r[1], "info string unknown command 'frobnicate'");
    ASSERT_TRUE(r[2].starts_with("bestmove ")) << r[2];
    // The bestmove was for the starting position; the position line then played e2e4.
    TPosition& pos = *Session->Partie.Position;
    EXPECT_EQ(pos.Ply, 2);
    EXPECT_EQ(pos.Trait, Noir);
    PositionInitiale(pos);
    TCoupLigne c;
    EXPECT_TRUE(CoupLegalDuTexte(pos, std::string_view(r[2]).substr(9, 4), c)) << r[2];
}

TEST_F(UciComplet, PonderhitPuisLimitesDuGo) {
    // A ponder search keeps its bestmove until ponderhit, then ends by the limits
    // of its go without a stop.
    ASSERT_TRUE(RepondreUci(*Session, "go ponder depth 1"));
    Patienter();
    EXPECT_TRUE(RechercheEnCours(*Session));
    EXPECT_TRUE(Reponses().empty());
    ASSERT_TRUE(RepondreUci(*Session, "ponderhit"));
    AttendreFinRecherche(*Session);
    const std::vector<std::string> r = Reponses();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].starts_with("bestmove ")) << r[0];
}

TEST_F(UciComplet, QuitPendantUneRecherche) {
    // quit during a search ends the session with no bestmove.
    ASSERT_TRUE(RepondreUci(*Session, "go infinite"));
    ASSERT_TRUE(RepondreUci(*Session, "isready"));
    EXPECT_FALSE(RepondreUci(*Session, "quit"));
    EXPECT_FALSE(RechercheEnCours(*Session));
    for (const std::string& l : Reponses()) EXPECT_FALSE(l.starts_with("bestmove")) << l;
}

}  // namespace
