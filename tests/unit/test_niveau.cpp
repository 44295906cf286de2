// Strength levels: the calibration table read at any Elo, the draw seeded per
// game, and a level that never gives material away by its draw.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "recherche_commun.h"
#include "search/modern/chercheur.h"
#include "search/modern/niveau.h"

namespace {

using recherche_test::TMoteur;

struct TModerne {
    TChercheurModerne* c = CreerChercheurModerne(1);
    TModerne() = default;
    TModerne(const TModerne&) = delete;
    TModerne& operator=(const TModerne&) = delete;
    ~TModerne() { DetruireChercheurModerne(c); }
};

TDemande Demande() {
    TDemande d = DemandeVide();
    d.Go.Profondeur = ProfondeurMaxModerne;
    return d;
}

std::string Texte(const TPosition& m, const TCoupLigne& c) {
    return std::string(TexteCoup(m, c.Depart, c.Arrivee, c.Promotion).Vue());
}

// A game of plies moves at the Elo, from the position after the opening, by a
// fresh searcher: its moves, each checked legal.
std::vector<std::string> Partie(int32_t elo, uint64_t graine, int32_t plies) {
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    PositionInitiale(m);
    EXPECT_EQ("", JouerCoupsTexte(m, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"));
    const TNiveau niveau = NiveauDeElo(elo);
    std::vector<std::string> coups;
    for (int32_t k = 0; k < plies; ++k) {
        const TResultatRecherche r =
            RechercherNiveau(*c.c, m, CanalMuet, Demande(), niveau, graine, true);
        if (!r.Trouve) break;
        const std::string texte = Texte(m, r.Coup);
        EXPECT_TRUE(recherche_test::EstLegal(m, texte)) << texte;
        coups.push_back(texte);
        JouerCoupsTexte(m, texte);
    }
    return coups;
}

}  // namespace

TEST(Niveau, TableBorneeEtMonotone) {
    // The rows run from the bottom to the top of the scale, the top one the full
    // strength; read at every Elo (and past the ends), a higher level never plays
    // weaker: as many nodes and as deep a choice, no more noise, no larger loss.
    // Above 2000 the draw never gives a piece: the largest loss stays under 200 cp.
    const std::span<const TNiveau> rangs = CalibrageNiveaux();
    ASSERT_GE(rangs.size(), 2u);
    EXPECT_EQ(EloNiveauMin, rangs.front().Elo);
    EXPECT_EQ(EloNiveauMax, rangs.back().Elo);
    EXPECT_EQ(0, rangs.back().Bruit) << "the top of the scale draws nothing";
    EXPECT_EQ(0, rangs.back().PerteMax);
    // Every row was measured, and a higher row measured stronger.
    for (size_t k = 0; k < rangs.size(); ++k) EXPECT_GT(rangs[k].Mesure, 0) << rangs[k].Elo;
    for (size_t k = 1; k < rangs.size(); ++k) {
        EXPECT_LT(rangs[k - 1].Elo, rangs[k].Elo) << k;
        EXPECT_LT(rangs[k - 1].Mesure, rangs[k].Mesure) << k;
    }
    EXPECT_EQ(EloNiveauMin, NiveauDeElo(EloNiveauMin - 500).Elo);
    EXPECT_EQ(EloNiveauMax, NiveauDeElo(EloNiveauMax + 500).Elo);
    TNiveau avant = NiveauDeElo(EloNiveauMin);
    EXPECT_EQ(rangs.front().Noeuds, avant.Noeuds);
    EXPECT_GT(avant.Bruit, 0) << "the bottom of the scale draws";
    for (int32_t elo = EloNiveauMin + 1; elo <= EloNiveauMax; ++elo) {
        const TNiveau n = NiveauDeElo(elo);
        EXPECT_EQ(elo, n.Elo);
        EXPECT_GE(n.Noeuds, avant.Noeuds) << elo;
        EXPECT_GE(n.ProfChoix, avant.ProfChoix) << elo;
        EXPECT_LE(n.Bruit, avant.Bruit) << elo;
        EXPECT_LE(n.PerteMax, avant.PerteMax) << elo;
        EXPECT_GE(n.ProfChoix, 1) << elo;
        if (elo > 2000) {
            EXPECT_LT(n.PerteMax, 200) << elo;
        }
        avant = n;
    }
    for (const TNiveau& r : rangs) {
        const TNiveau n = NiveauDeElo(r.Elo);
        EXPECT_EQ(r.Noeuds, n.Noeuds) << r.Elo;
        EXPECT_EQ(r.Bruit, n.Bruit) << r.Elo;
    }
    EXPECT_EQ(EloNiveauMin, EloDeSkill(0));
    EXPECT_EQ(EloNiveauMax, EloDeSkill(SkillMax));
}

TEST(Niveau, LeReadmeMontreLaTable) {
    // The README's levels table is the calibration, row for row, each row's
    // measure first in its last column ("≈1340: ...").
    std::ifstream f(std::string(SKARVOLIN_SOURCE) + "/README.md");
    ASSERT_TRUE(f) << "README.md not found under " << SKARVOLIN_SOURCE;
    const std::string entete =
        "| `UCI_Elo` | nodes | choice depth | noise (cp) | largest loss (cp) |";
    std::string ligne;
    while (std::getline(f, ligne) && !ligne.starts_with(entete)) {
    }
    ASSERT_TRUE(f) << "no levels table in the README";
    std::getline(f, ligne);  // |---|...
    std::vector<TNiveau> lus;
    while (std::getline(f, ligne) && ligne.starts_with("| ")) {
        std::istringstream cellules(ligne);
        std::string c[5];
        char barre = 0;
        for (std::string& x : c) cellules >> barre >> x;
        std::string mesure;
        cellules >> barre >> mesure;
        ASSERT_TRUE(mesure.starts_with("≈")) << ligne;
        TNiveau n{};
        n.Mesure = std::stoi(mesure.substr(std::string("≈").size()));
        n.Elo = std::stoi(c[0]);
        n.Noeuds = std::stoull(c[1]);
        n.ProfChoix = std::stoi(c[2]);
        n.Bruit = std::stoi(c[3]);
        n.PerteMax = std::stoi(c[4]);
        lus.push_back(n);
    }
    const std::span<const TNiveau> rangs = CalibrageNiveaux();
    ASSERT_EQ(rangs.size(), lus.size());
    for (size_t k = 0; k < lus.size(); ++k) {
        EXPECT_EQ(rangs[k].Elo, lus[k].Elo) << k;
        EXPECT_EQ(rangs[k].Noeuds, lus[k].Noeuds) << rangs[k].Elo;
        EXPECT_EQ(rangs[k].ProfChoix, lus[k].ProfChoix) << rangs[k].Elo;
        EXPECT_EQ(rangs[k].Bruit, lus[k].Bruit) << rangs[k].Elo;
        EXPECT_EQ(rangs[k].PerteMax, lus[k].PerteMax) << rangs[k].Elo;
        EXPECT_EQ(rangs[k].Mesure, lus[k].Mesure) << rangs[k].Elo;
    }
}

TEST(Niveau, TempsHumainSurLaPenduleSeulement) {
    // On the clock a level thinks a while, within the hard bound; a forced move
    // goes faster than a position full of choices; off the clock, or pondering,
    // it does not wait at all.
    TMoteur t;
    TPosition& m = t.m->Position;
    TModerne c;
    const auto temps = [&](const char* fen, auto changer) {
        EXPECT_EQ("", ChargerFen(m, fen)) << fen;
        TDemande d = DemandeVide();
        d.Trait = m.Trait;
        d.Marge = 30;
        d.Go.TempsDonne[Blanc] = d.Go.TempsDonne[Noir] = true;
        d.Go.Temps[Blanc] = d.Go.Temps[Noir] = 60000;
        changer(d);
        const TBudgetModerne b = BudgetModerne(d, ParametresModerne(*c.c));
        const int64_t ms = TempsHumain(m, d, b, 7);
        if (b.Dur >= 0) {
            EXPECT_LE(ms, b.Dur) << fen;
        }
        return ms;
    };
    const char* milieu = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const char* force = "7k/8/8/8/8/8/6q1/7K w - - 0 1";  // Kxg2, the one move
    const auto rien = [](TDemande&) {};
    EXPECT_GT(temps(milieu, rien), 100);
    EXPECT_LT(temps(milieu, [](TDemande& d) { d.Go.Temps[Blanc] = 200; }), 200)
        << "a short clock is never overstepped";
    EXPECT_LT(temps(force, rien), temps(milieu, rien));
    EXPECT_EQ(0, temps(milieu, [](TDemande& d) { d.Go.Profondeur = 8; }));
    EXPECT_EQ(0, temps(milieu, [](TDemande& d) { d.Go.Noeuds = 1000; }));
    EXPECT_EQ(0, temps(milieu, [](TDemande& d) { d.Go.TempsFixe = 500; }));
    EXPECT_EQ(0, temps(milieu, [](TDemande& d) { d.Go.Ponder = true; }));
    EXPECT_EQ(0, temps(milieu, [](TDemande& d) {
                  d.Go.TempsDonne[Blanc] = d.Go.TempsDonne[Noir] = false;
              }));
}

TEST(Niveau, TirageGraineParPartie) {
    // The same seed plays the same game; other seeds (new games) play others.
    const std::vector<std::string> a = Partie(EloNiveauMin, 12345, 16);
    ASSERT_EQ(16u, a.size());
    EXPECT_EQ(a, Partie(EloNiveauMin, 12345, 16));
    int32_t autres = 0;
    uint64_t graine = 12345;
    for (int32_t k = 0; k < 4; ++k) {
        graine = GraineSuivante(graine, 0);
        if (Partie(EloNiveauMin, graine, 16) != a) ++autres;
    }
    EXPECT_GE(autres, 3) << "new seeds should give new games";
}

TEST(Niveau, LeTirageNeSousPromeutPas) {
    // bxa8 wins the rook, and the knight takes back whatever the pawn became:
    // the choice depth scores the four promotions alike. Whatever the seed, the
    // lowest level promotes to a queen, or to the piece its main search chose.
    const char* fen = "r6k/1P6/1n6/8/8/8/6PP/6K1 w - - 0 1";
    const TNiveau niveau = NiveauDeElo(EloNiveauMin);
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    ASSERT_EQ("", ChargerFen(m, fen));
    TDemande d = Demande();
    d.Go.Noeuds = niveau.Noeuds;
    const std::string principal = Texte(m, RechercherModerne(*c.c, m, CanalMuet, d).Coup);
    for (uint64_t graine = 1; graine <= 16; ++graine) {
        ASSERT_EQ("", ChargerFen(m, fen));
        ViderChercheurModerne(*c.c);
        const TResultatRecherche r =
            RechercherNiveau(*c.c, m, CanalMuet, Demande(), niveau, graine, true);
        ASSERT_TRUE(r.Trouve);
        const std::string coup = Texte(m, r.Coup);
        EXPECT_TRUE(coup == "b7a8q" || coup == principal) << coup << " seed " << graine;
    }
}

TEST(Niveau, LeTirageNeDonnePasDeMateriel) {
    // A queen, a rook and a knight left hanging: at the lowest level, whatever
    // the seed, the capture is played.
    struct TCas {
        const char* Fen;
        const char* Coup;
    };
    const TCas cas[] = {
        {"rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3", "c1g5"},
        {"4k3/8/8/8/8/8/r7/R3K3 w - - 0 1", "a1a2"},
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5"},
    };
    TMoteur t;
    TModerne c;
    TPosition& m = t.m->Position;
    for (const TCas& k : cas) {
        for (uint64_t graine = 1; graine <= 8; ++graine) {
            ASSERT_EQ("", ChargerFen(m, k.Fen)) << k.Fen;
            ViderChercheurModerne(*c.c);
            const TResultatRecherche r = RechercherNiveau(*c.c, m, CanalMuet, Demande(),
                                                          NiveauDeElo(EloNiveauMin), graine, true);
            ASSERT_TRUE(r.Trouve);
            EXPECT_EQ(k.Coup, Texte(m, r.Coup)) << k.Fen << " seed " << graine;
        }
    }
}
