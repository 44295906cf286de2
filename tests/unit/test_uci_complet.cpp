// The full protocol's lines during a search, which runs in its own thread while
// the session answers: what each line does, and quit.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "front/options_completes.h"
#include "front/session_complete.h"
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

TEST_F(UciComplet, NiveauxParUciEloOuSkillLevel) {
    // Skill Level k below 20 plays UCI_Elo 1000 + 80 k, as the README says; Skill
    // Level 20 and the top of UCI_Elo are the full strength (0); a UCI_Elo out of
    // its bounds is brought to the nearer one, said in one info string.
    const auto niveau = [](const std::string& lignes) {
        size_t debut = 0;
        while (debut < lignes.size()) {
            const size_t fin = lignes.find('\n', debut);
            EXPECT_TRUE(RepondreUci(*Session, lignes.substr(debut, fin - debut)));
            debut = fin == std::string::npos ? lignes.size() : fin + 1;
        }
        return EloDuNiveau(Session->Uci);
    };
    for (int32_t k = 0; k <= 19; ++k) {
        const int32_t parSkill = niveau(
            "setoption name UCI_LimitStrength value false\n"
            "setoption name Skill Level value " +
            std::to_string(k));
        EXPECT_EQ(parSkill, 1000 + 80 * k) << "Skill Level " << k;
        EXPECT_EQ(parSkill, niveau("setoption name UCI_LimitStrength value true\n"
                                   "setoption name UCI_Elo value " +
                                   std::to_string(parSkill)))
            << "Skill Level " << k;
    }
    EXPECT_EQ(0, niveau("setoption name UCI_LimitStrength value false\n"
                        "setoption name Skill Level value 20"));
    EXPECT_EQ(0, niveau("setoption name UCI_LimitStrength value true\n"
                        "setoption name UCI_Elo value 2600"));
    EXPECT_TRUE(Reponses().empty());
    struct TCas {
        const char* Valeur;
        int32_t Elo;  // EloDuNiveau after it
        const char* Dit;
    };
    const TCas cas[] = {
        {"3200", 0, "info string UCI_Elo 3200 is out of 1000..2600: 2600 is used"},
        {"999", 1000, "info string UCI_Elo 999 is out of 1000..2600: 1000 is used"},
        {"-40", 1000, "info string UCI_Elo -40 is out of 1000..2600: 1000 is used"},
        {"2599", 2599, nullptr},
        {"strong", 2599, "info string bad value 'strong' for option UCI_Elo"},
    };
    for (const TCas& c : cas) {
        {
            const std::lock_guard<std::mutex> verrou(Verrou);
            Ecrites.clear();
        }
        EXPECT_EQ(c.Elo, niveau(std::string("setoption name UCI_Elo value ") + c.Valeur))
            << c.Valeur;
        const std::vector<std::string> r = Reponses();
        if (c.Dit == nullptr) {
            EXPECT_TRUE(r.empty()) << c.Valeur;
        } else {
            ASSERT_EQ(1u, r.size()) << c.Valeur;
            EXPECT_EQ(c.Dit, r[0]);
        }
    }
    // Other spins keep refusing what is out of their bounds.
    {
        const std::lock_guard<std::mutex> verrou(Verrou);
        Ecrites.clear();
    }
    EXPECT_EQ(2599, niveau("setoption name Skill Level value 21"));
    EXPECT_EQ(std::vector<std::string>{"info string bad value '21' for option Skill Level"},
              Reponses());
    niveau("setoption name UCI_LimitStrength value false\nsetoption name Skill Level value 20");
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
