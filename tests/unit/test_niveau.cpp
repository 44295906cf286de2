// Strength levels: the calibration table read at any Elo, the draw seeded per
// game, and a level that never gives material away by its draw.
#include <gtest/gtest.h>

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
            RechercherNiveau(*c.c, m, CanalMuet, Demande(), niveau, graine);
        if (!r.Trouve) break;
        const std::string texte = Texte(m, r.Coup);
        EXPECT_TRUE(recherche_test::EstLegal(m, texte)) << texte;
        coups.push_back(texte);
        JouerCoupsTexte(m, texte);
    }
    return coups;
}

}  // namespace

TEST(Niveau, TableLueATouteForce) {
    // The ends of the scale, a value past them, and the budgets rising with the
    // Elo while the noise never grows.
    EXPECT_EQ(EloNiveauMin, NiveauDeElo(EloNiveauMin - 500).Elo);
    EXPECT_EQ(EloNiveauMax, NiveauDeElo(EloNiveauMax + 500).Elo);
    TNiveau avant = NiveauDeElo(EloNiveauMin);
    for (int32_t elo = EloNiveauMin + 25; elo <= EloNiveauMax; elo += 25) {
        const TNiveau n = NiveauDeElo(elo);
        EXPECT_GE(n.Noeuds, avant.Noeuds) << elo;
        EXPECT_GT(n.Noeuds, 0u) << elo;
        EXPECT_LE(n.Bruit, avant.Bruit) << elo;
        EXPECT_GE(n.ProfChoix, 1) << elo;
        avant = n;
    }
    EXPECT_EQ(0, NiveauDeElo(EloNiveauMax).Bruit) << "the top of the scale draws nothing";
    EXPECT_EQ(EloNiveauMin, EloDeSkill(0));
    EXPECT_LT(EloDeSkill(19), EloNiveauMax);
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
            const TResultatRecherche r =
                RechercherNiveau(*c.c, m, CanalMuet, Demande(), NiveauDeElo(EloNiveauMin), graine);
            ASSERT_TRUE(r.Trouve);
            EXPECT_EQ(k.Coup, Texte(m, r.Coup)) << k.Fen << " seed " << graine;
        }
    }
}
