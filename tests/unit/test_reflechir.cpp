// The time budget of "go" and of "test", and the iterative deepening driver.
#include <gtest/gtest.h>

#include "recherche_commun.h"
#include "search/recherche.h"
#include "search/reflechir.h"

namespace {

using namespace recherche_test;

struct TCasBudget {
    const char* Nom;
    int32_t Trait;
    int32_t TempsBlanc, TempsNoir, IncrementBlanc, IncrementNoir;
    int64_t Go;      // CalculeTempsAlloue: "go"
    int32_t Simple;  // CalculeTempsAlloueSimple: "test"
};

const TCasBudget CasBudget[] = {
    {"une minute chacun", Blanc, 60000, 60000, 0, 0, 5700, 5700},
    {"une minute contre 50 s", Blanc, 60000, 50000, 0, 0, 10700, 10700},
    {"valeurs par defaut de go", Blanc, 1000, 1000, 0, 0, 0, -200},
    {"trois secondes chacun", Blanc, 3000, 3000, 0, 0, 0, 0},
    {"500 ms et 1 s d'increment", Blanc, 500, 500, 1000, 1000, 250, 750},
    {"wtime 1 winc 1000", Blanc, 1, 1, 1000, 1000, 0, 700},
    {"le test de la console", Noir, 1000, 1000, 10000, 10000, 500, 9800},
    {"les noirs lisent leur pendule", Noir, 5000, 80000, 7000, 100, 40000, 45300},
    {"en retard sur l'adversaire", Blanc, 20000, 40000, 0, 0, 1700, 1700},
    {"temps negatif", Blanc, -20, 900, 0, 0, 0, -302},
    {"increment seul au-dessus de la moitie", Noir, 9000, 9000, 99, 8000, 4500, 8600},
};

TEST(Reflechir, BudgetDuTemps) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasBudget& c : CasBudget) {
        m.Trait = c.Trait;
        m.TempsBlanc = c.TempsBlanc;
        m.TempsNoir = c.TempsNoir;
        m.IncrementBlanc = c.IncrementBlanc;
        m.IncrementNoir = c.IncrementNoir;
        EXPECT_EQ(c.Go, CalculeTempsAlloue(m)) << c.Nom;
        EXPECT_EQ(c.Simple, CalculeTempsAlloueSimple(m)) << c.Nom;
    }
    // Clocks at the top of the 32-bit range: the 64-bit budget is still capped at
    // half the own clock.
    m.Trait = Blanc;
    m.TempsBlanc = INT32_MAX;
    m.IncrementBlanc = INT32_MAX;
    m.TempsNoir = 0;
    EXPECT_EQ(int64_t{INT32_MAX / 2}, CalculeTempsAlloue(m));
}

}  // namespace
