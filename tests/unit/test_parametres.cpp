// The modern search's tuned numbers: the table they come from, and in a tuning
// build (SKARVOLIN_REGLAGE) the options that set them and the list a tuner reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "search/canal.h"
#include "search/modern/chercheur.h"
#include "search/modern/parametres.h"
#include "search/modern/temps.h"

#ifdef SKARVOLIN_REGLAGE
#include "front/uci_complet.h"
#include "position/nouvelle_partie.h"
#endif

using namespace moderne;

namespace {

TEST(Parametres, LesBornesTiennentLesDefauts) {
    std::set<std::string_view> noms;
    for (const TDescriptionParametre& d : DescriptionsParametres) {
        EXPECT_LT(d.Min, d.Max) << d.Nom;
        EXPECT_LE(d.Min, d.Defaut) << d.Nom;
        EXPECT_LE(d.Defaut, d.Max) << d.Nom;
        EXPECT_GT(d.Pas, 0) << d.Nom;
        EXPECT_LE(d.Pas, d.Max - d.Min) << d.Nom;
        EXPECT_TRUE(noms.insert(d.Nom).second) << "twice: " << d.Nom;
    }
    EXPECT_EQ(static_cast<int32_t>(noms.size()), NbParametres);
}

TEST(Parametres, LesValeursSontCellesDeLaTable) {
    // A searcher's numbers, as made, are the table's defaults: the release
    // build's constants and the tuning build's members alike.
    TChercheurModerne* c = CreerChercheurModerne(1);
    const TParametres p{};
    for (int32_t k = 0; k < NbParametres; ++k) {
        EXPECT_EQ(LireParametre(p, k), DescriptionsParametres[k].Defaut)
            << DescriptionsParametres[k].Nom;
        EXPECT_EQ(LireParametre(ParametresModerne(*c), k), DescriptionsParametres[k].Defaut)
            << DescriptionsParametres[k].Nom;
    }
    DetruireChercheurModerne(c);
    // The factors held in hundredths are the very doubles the search was
    // written with: bit for bit, or the search would not be the same.
    struct TCas {
        double Valeur, Litteral;
        const char* Nom;
    };
    const TCas cas[] = {
        {p.ReductionBase, 0.75, "ReductionBase"},
        {p.ReductionDiviseur, 2.25, "ReductionDiviseur"},
        {p.DouxBase, 0.75, "DouxBase"},
        {p.DouxParInstabilite, 0.6, "DouxParInstabilite"},
        {p.DouxChute, 1.3, "DouxChute"},
        {p.InstabiliteDiviseur, 2.0, "InstabiliteDiviseur"},
    };
    for (const TCas& k : cas) EXPECT_EQ(k.Valeur, k.Litteral) << k.Nom;
    int32_t centiemes = 0;
    for (const TDescriptionParametre& d : DescriptionsParametres) centiemes += d.Centiemes ? 1 : 0;
    EXPECT_EQ(centiemes, static_cast<int32_t>(std::size(cas)));  // every factor checked above
}

#ifndef SKARVOLIN_REGLAGE
// The release build reads constants: nothing to hold, nothing to copy.
static_assert(std::is_empty_v<TParametres>);
static_assert(TParametres::ReductionBase == 0.75 && TParametres::DouxParInstabilite == 0.6);
#endif

#ifdef SKARVOLIN_REGLAGE

std::vector<std::string> Ecrites;

void EcrireMemoire(void*, const std::string_view* morceaux, int32_t nombre) {
    std::string ligne;
    for (int32_t i = 0; i < nombre; ++i) ligne.append(morceaux[i]);
    Ecrites.push_back(ligne);
}

class Reglage : public testing::Test {
protected:
    void SetUp() override {
        s = CreerSessionComplete();
        PreparerUci(*s);
        s->Canal.EcrireMorceaux = EcrireMemoire;
        Ecrites.clear();
    }
    void TearDown() override { DetruireSessionComplete(s); }
    std::vector<std::string> Dire(const char* ligne) {
        Ecrites.clear();
        EXPECT_TRUE(RepondreUci(*s, ligne));
        return Ecrites;
    }
    const TParametres& P() const { return ParametresModerne(*s->Moderne); }
    // The nodes of a search of the start position to a fixed depth, from an empty table.
    uint64_t Noeuds(int32_t profondeur) {
        ViderChercheurModerne(*s->Moderne);
        PositionInitiale(*s->Partie.Position);
        TDemande d = DemandeVide();
        d.Go.Profondeur = profondeur;
        return RechercherModerne(*s->Moderne, *s->Partie.Position, CanalMuet, d)
            .Bilan.NbNoeudsTotal;
    }
    TSessionComplete* s = nullptr;
};

TEST_F(Reglage, ChaqueNombreEstUneOptionAnnoncee) {
    const std::vector<std::string> r = Dire("uci");
    for (const TDescriptionParametre& d : DescriptionsParametres) {
        const std::string attendue = std::string("option name ") + d.Nom + " type spin default " +
                                     std::to_string(d.Defaut) + " min " + std::to_string(d.Min) +
                                     " max " + std::to_string(d.Max);
        EXPECT_NE(std::find(r.begin(), r.end(), attendue), r.end()) << attendue;
    }
}

TEST_F(Reglage, LesOptionsFixentLesNombresDeLaRecherche) {
    // Read back in the search's numbers: whole numbers, factors in hundredths,
    // and a clock's number; the name in any case, as for every option.
    struct TCas {
        const char* Ligne;
        int32_t Numero;
        int64_t Attendu;
    };
    const TCas cas[] = {
        {"setoption name MargeRasoir value 310", NumeroMargeRasoir, 310},
        {"setoption name seecaptureparply value -120", NumeroSeeCaptureParPly, -120},
        {"setoption name ReductionBase value 93", NumeroReductionBase, 93},
        {"setoption name DouxChute value 145", NumeroDouxChute, 145},
        {"setoption name FacteurDur value 6", NumeroFacteurDur, 6},
    };
    for (const TCas& k : cas) {
        EXPECT_TRUE(Dire(k.Ligne).empty()) << k.Ligne;
        EXPECT_EQ(LireParametre(P(), k.Numero), k.Attendu) << k.Ligne;
    }
    EXPECT_EQ(P().ReductionBase, 0.93);
    EXPECT_EQ(P().DouxChute, 1.45);
    // Out of bounds, or not a number: refused as any spin option, the value kept.
    const TCas refus[] = {
        {"setoption name MargeRasoir value 601", NumeroMargeRasoir, 310},
        {"setoption name MargeRasoir value 49", NumeroMargeRasoir, 310},
        {"setoption name ReductionDiviseur value 0", NumeroReductionDiviseur, 225},
        {"setoption name DiviseurAttaquant value zero", NumeroDiviseurAttaquant, 16},
    };
    for (const TCas& k : refus) {
        const std::vector<std::string> r = Dire(k.Ligne);
        ASSERT_EQ(r.size(), 1u) << k.Ligne;
        EXPECT_TRUE(r[0].starts_with("info string bad value '")) << r[0];
        EXPECT_EQ(LireParametre(P(), k.Numero), k.Attendu) << k.Ligne;
    }
}

TEST_F(Reglage, UnNombreChangeLaRecherche) {
    // One thread is deterministic: the same numbers, the same tree; a changed
    // reduction or margin, another tree; back at the default, the first tree.
    const uint64_t avant = Noeuds(9);
    EXPECT_EQ(Noeuds(9), avant);
    for (const char* ligne :
         {"setoption name ReductionBase value 150", "setoption name MargeRetourFutilite value 40",
          "setoption name BonusMax value 400"}) {
        Dire(ligne);
        EXPECT_NE(Noeuds(9), avant) << ligne;
        Dire("setoption name ReductionBase value 75");
        Dire("setoption name MargeRetourFutilite value 80");
        Dire("setoption name BonusMax value 1200");
        EXPECT_EQ(Noeuds(9), avant) << "after " << ligne;
    }
}

TEST(ReglageHorloge, LesNombresDeLHorlogeFontLeBudget) {
    // The clock's numbers reach the bounds: a larger share, a larger bound; the
    // falling score's stretch, a longer soft bound.
    TDemande d = DemandeVide();
    d.Go.TempsDonne[d.Trait] = true;
    d.Go.Temps[d.Trait] = 60000;
    d.Go.Increment[d.Trait] = 600;
    const TParametres defauts{};
    const TBudgetModerne b = BudgetModerne(d, defauts);
    struct TCas {
        int32_t Numero;
        int64_t Valeur;
        bool Doux, Dur;  // which bound grows
    };
    const TCas cas[] = {
        {NumeroCoupsAttendus, 15, true, true},     {NumeroIncrementNum, 8, true, true},
        {NumeroFacteurDur, 6, false, true},        {NumeroDouxNum, 5, true, false},
        {NumeroDiviseurReserve, 10, false, false},
    };
    for (const TCas& k : cas) {
        TParametres p{};
        FixerParametre(p, k.Numero, k.Valeur);
        const TBudgetModerne autre = BudgetModerne(d, p);
        EXPECT_EQ(autre.Doux > b.Doux, k.Doux) << DescriptionsParametres[k.Numero].Nom;
        EXPECT_EQ(autre.Dur > b.Dur, k.Dur) << DescriptionsParametres[k.Numero].Nom;
    }
    TParametres chute{};
    FixerParametre(chute, NumeroDouxChute, 200);
    EXPECT_GT(BorneDouce(chute, b, 0.0, 10, -100, 0), BorneDouce(defauts, b, 0.0, 10, -100, 0));
    EXPECT_EQ(BorneDouce(chute, b, 0.0, 10, 0, 0), BorneDouce(defauts, b, 0.0, 10, 0, 0));
}

TEST_F(Reglage, LaListeDuReglage) {
    // "spsa": one line a number, name, int, value, min, max, c_end, r_end,
    // with the values as set.
    Dire("setoption name MargeDelta value 230");
    const std::vector<std::string> r = Dire("spsa");
    ASSERT_EQ(static_cast<int32_t>(r.size()), NbParametres);
    const std::regex forme(R"((\w+), int, (-?\d+), (-?\d+), (-?\d+), (\d+), 0\.002)");
    for (int32_t k = 0; k < NbParametres; ++k) {
        const TDescriptionParametre& d = DescriptionsParametres[k];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r[k], m, forme)) << r[k];
        EXPECT_EQ(m[1].str(), d.Nom);
        EXPECT_EQ(std::stoll(m[2].str()), k == NumeroMargeDelta ? 230 : d.Defaut) << r[k];
        EXPECT_EQ(std::stoll(m[3].str()), d.Min) << r[k];
        EXPECT_EQ(std::stoll(m[4].str()), d.Max) << r[k];
        EXPECT_EQ(std::stoll(m[5].str()), d.Pas) << r[k];
    }
}

#endif

}  // namespace
