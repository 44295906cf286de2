// The time budget of "go" and of "test", and the iterative deepening driver.
#include <gtest/gtest.h>

#include "canal_test.h"
#include "recherche_commun.h"
#include "search/classic/recherche.h"
#include "search/classic/reflechir.h"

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
        m.Position.Trait = c.Trait;
        m.TempsBlanc = c.TempsBlanc;
        m.TempsNoir = c.TempsNoir;
        m.IncrementBlanc = c.IncrementBlanc;
        m.IncrementNoir = c.IncrementNoir;
        EXPECT_EQ(c.Go, CalculeTempsAlloue(m.Pendules(), m.Position.Trait)) << c.Nom;
        EXPECT_EQ(c.Simple, CalculeTempsAlloueSimple(m.Pendules(), m.Position.Trait)) << c.Nom;
    }
    // Clocks at the top of the 32-bit range: the 64-bit budget is still capped at
    // half the own clock.
    m.Position.Trait = Blanc;
    m.TempsBlanc = INT32_MAX;
    m.IncrementBlanc = INT32_MAX;
    m.TempsNoir = 0;
    EXPECT_EQ(int64_t{INT32_MAX / 2}, CalculeTempsAlloue(m.Pendules(), m.Position.Trait));
}

// A scripted clock for the deepening driver: it stands still during an
// iteration and moves on by a fixed step at each iteration's end, starting just
// below the wrap of the 32-bit tick count.
uint32_t Maintenant = 0;
uint32_t Pas = 0;
uint32_t HorlogeScriptee() {
    return Maintenant;
}

struct TCasIterations {
    const char* Nom;
    TModeTemps Mode;
    uint32_t Budget;  // ms, as the front end fills it
    uint32_t Pas;     // ms each iteration takes
    int32_t Iterations;
};

// The next iteration starts while 7 times the last one's time fits in what is
// left of the budget (a fixed time has no such rule), and only while the
// budget lasts; the first one always runs.
const TCasIterations CasIterations[] = {
    {"budget 0", TModeTemps::Partie, 0, 100, 1},
    {"7 x 100 dans 900, 800, 700, pas dans 600", TModeTemps::Partie, 1000, 100, 4},
    {"7 x 10 tient jusqu'au bout", TModeTemps::Partie, 1000, 10, 8},
    {"le budget simple negatif", TModeTemps::Essai, static_cast<uint32_t>(-200), 1, 1},
    {"le budget simple", TModeTemps::Essai, 1000, 100, 4},
    {"temps fixe: le budget seul", TModeTemps::TempsFixe, 1000, 300, 4},
    {"temps fixe epuise", TModeTemps::TempsFixe, 1000, 1000, 1},
};

TEST(Reflechir, IterationsSelonLHorloge) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasIterations& c : CasIterations) {
        JouerListe(m, "e2e4 e7e5 g1f3");
        m.Recherche.Horloge = HorlogeScriptee;
        Maintenant = UINT32_MAX - 150;
        Pas = c.Pas;
        TCanalMemoire memoire;
        TCanal canal = memoire.Canal();
        canal.Rapporter = [](void*, const TRapport& r) {
            if (r.Genre == TGenreRapport::FinIteration) Maintenant += Pas;
        };
        TLimites limites = LimitesSansChrono();
        limites.Mode = c.Mode;
        limites.TempsAlloue = c.Budget;
        limites.Profondeur = 8;
        const TResultatRecherche r = Rechercher(m.Chercheur(), canal, limites);
        EXPECT_TRUE(r.Trouve) << c.Nom;
        EXPECT_EQ(c.Iterations, r.Bilan.Profondeur) << c.Nom;
    }
}

}  // namespace
