// The root and periodic "info" reports for given values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "front/rapports_exacts.h"
#include "recherche_commun.h"
#include "search/classic/rapports.h"

namespace {

using namespace recherche_test;

// A line from its move texts: squares and the promotion letter.
TLigne Ligne(std::string_view coups) {
    // Value-initialised, so Longueur starts at 0 and the loop appends from the first slot. Nothing
    // here checks the array's capacity: a caller must pass no more moves than CoupsLigne can hold.
    TLigne ligne{};
    std::istringstream flux{std::string(coups)};
    std::string coup;
    // Extraction skips white space, so a trailing space adds no move, and an empty text leaves a
    // line of length 0, as the case "ligne vide" needs.
    while (flux >> coup) {
        TCoupLigne& c = ligne.CoupsLigne[ligne.Longueur++];
        c.Depart = TexteVersCase(coup.substr(0, 2));
        c.Arrivee = TexteVersCase(coup.substr(2, 2));
        // The same piece number for every move: the expected texts name moves by their squares
        // alone.
        c.Piece = 1;
        // The fifth letter itself is not read; its presence alone means a queen.
        c.Promotion = coup.size() == 5 ? Dame : AucunePromotion;
    }
    return ligne;
}

// The tick source of these tests: the search started just before the 32-bit tick
// count wraps, and the report is made ecoule milliseconds later.
uint32_t Maintenant = 0;
// Horloge takes a plain function, so the time it returns has to come from a variable at namespace
// scope.
uint32_t HorlogeFigee() {
    return Maintenant;
}

// Sets the clock before preparing the report, which measures from TopDepart. The sums are modulo
// 2^32: with TopDepart at 4294967292 and ecoule at 400, Maintenant is 396, and only an unsigned
// 32-bit subtraction gives 400 back. From ecoule 4 on, the count has wrapped.
TRapport Rapport(TSkarvolin& m, TGenreRapport genre, uint32_t ecoule) {
    m.Recherche.Horloge = HorlogeFigee;
    m.Recherche.TopDepart = UINT32_MAX - 3;
    Maintenant = m.Recherche.TopDepart + ecoule;
    return PreparerRapport(m.Chercheur(), genre);
}

// Avant and Apres follow the text the writer keeps from one report to the next: it decides whether
// the line is printed again.
struct TCasRacine {
    const char* Nom;
    int32_t Profondeur, Selective;
    uint64_t Noeuds, Remplies;
    uint32_t Ecoule;
    const char* Coups;  // the line
    int32_t Score, Numero;
    const char* TexteCoup;
    const char* Avant;    // TexteMeilleureLigne before
    const char* Rapport;  // the report
    const char* Apres;    // TexteMeilleureLigne after
};

// Scores from 14500 up in absolute value are mates, in moves rounded up from plies: 15000 - 3 is 3
// plies, so mate 2. Rates are truncated: 1000 nodes in 3 ms give 333333, and no elapsed time gives
// "-". Hashfull is in thousandths of 3145728 entries: 30000 gives 9. The pv part, with its final
// space, appears only for a line of two moves or more that differs from Avant; Apres takes the new
// line in every case.
const TCasRacine CasRacine[] = {
    {"ligne nouvelle", 6, 11, 800, 30000, 400, "g1f3 d7d5 d2d4 g8f6 b1c3 b8c6", 18, 1, "g1f3", "",
     "info depth 6 seldepth 11 currmove g1f3 currmovenumber 1 score cp 18 time 400 nodes 800 nps "
     "2000 hashfull 9 pv g1f3 d7d5 d2d4 g8f6 b1c3 b8c6 ",
     "g1f3 d7d5 d2d4 g8f6 b1c3 b8c6 "},
    {"mat en 2, un seul coup", 4, 4, 60, 0, 20, "d1h5", 15000 - 3, 3, "d1h5", "",
     "info depth 4 seldepth 4 currmove d1h5 currmovenumber 3 score mate 2 time 20 nodes 60 nps "
     "3000 hashfull 0",
     "d1h5 "},
    {"mat subi", 3, 5, 10, 0, 10, "e1f1 d8d1", -(15000 - 2), 2, "e1f1", "e1f1 d8d1 ",
     "info depth 3 seldepth 5 currmove e1f1 currmovenumber 2 score mate -1 time 10 nodes 10 nps "
     "1000 hashfull 0",
     "e1f1 d8d1 "},
    {"mat en 1", 1, 0, 7, 0, 7, "d8h4", 15000 - 1, 1, "d8h4", "",
     "info depth 1 seldepth 0 currmove d8h4 currmovenumber 1 score mate 1 time 7 nodes 7 nps 1000 "
     "hashfull 0",
     "d8h4 "},
    {"14500 est un mat", 2, 2, 5, 0, 5, "a2a3 a7a6", 14500, 1, "a2a3", "",
     "info depth 2 seldepth 2 currmove a2a3 currmovenumber 1 score mate 250 time 5 nodes 5 nps "
     "1000 "
     "hashfull 0 pv a2a3 a7a6 ",
     "a2a3 a7a6 "},
    {"-14500 aussi", 2, 2, 5, 0, 5, "a2a3 a7a6", -14500, 1, "a2a3", "a2a3 ",
     "info depth 2 seldepth 2 currmove a2a3 currmovenumber 1 score mate -250 time 5 nodes 5 nps "
     "1000 hashfull 0 pv a2a3 a7a6 ",
     "a2a3 a7a6 "},
    {"14499 en centipions", 2, 2, 5, 0, 5, "a2a3", 14499, 1, "a2a3", "",
     "info depth 2 seldepth 2 currmove a2a3 currmovenumber 1 score cp 14499 time 5 nodes 5 nps "
     "1000 hashfull 0",
     "a2a3 "},
    {"aucune milliseconde", 1, 0, 20, 0, 0, "e2e4", -35, 20, "e2e4", "",
     "info depth 1 seldepth 0 currmove e2e4 currmovenumber 20 score cp -35 time 0 nodes 20 nps - "
     "hashfull 0",
     "e2e4 "},
    {"nps tronque", 5, 9, 1000, 3145728, 3, "e2e4 e7e5", 0, 4, "b1c3", "",
     "info depth 5 seldepth 9 currmove b1c3 currmovenumber 4 score cp 0 time 3 nodes 1000 nps "
     "333333 hashfull 1000 pv e2e4 e7e5 ",
     "e2e4 e7e5 "},
    {"ligne inchangee", 5, 9, 100, 0, 100, "e2e4 e7e5", 12, 2, "d2d4", "e2e4 e7e5 ",
     "info depth 5 seldepth 9 currmove d2d4 currmovenumber 2 score cp 12 time 100 nodes 100 nps "
     "1000 hashfull 0",
     "e2e4 e7e5 "},
    {"ligne vide", 3, 3, 100, 0, 100, "", -20, 3, "h2h3", "e2e4 e7e5 ",
     "info depth 3 seldepth 3 currmove h2h3 currmovenumber 3 score cp -20 time 100 nodes 100 nps "
     "1000 hashfull 0",
     ""},
    {"promotion", 3, 3, 100, 0, 100, "e7e8q f8e8 a1a8", 900, 1, "e7e8q", "",
     "info depth 3 seldepth 3 currmove e7e8q currmovenumber 1 score cp 900 time 100 nodes 100 nps "
     "1000 hashfull 0 pv e7e8 f8e8 a1a8 ",
     "e7e8 f8e8 a1a8 "},
    {"noeuds au-dela de 32 bits", 9, 30, 10000000000ull, 0, 4000, "e2e4 e7e5", 5, 1, "e2e4", "",
     "info depth 9 seldepth 30 currmove e2e4 currmovenumber 1 score cp 5 time 4000 nodes "
     "10000000000 nps 2500000000 hashfull 0 pv e2e4 e7e5 ",
     "e2e4 e7e5 "},
};

TEST(Rapports, RapportRacine) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasRacine& c : CasRacine) {
        m.Recherche.ProfondeurIteration = c.Profondeur;
        m.Recherche.ProfondeurSelective = c.Selective;
        m.Recherche.NbNoeuds = c.Noeuds;
        // Only the counter is set, with no entry stored: hashfull is worked out from it.
        m.Tables.NbEntreesRemplies = c.Remplies;
        TRedacteurExact redacteur;
        redacteur.TexteMeilleureLigne.Affecter(c.Avant);
        // A named local, since the report keeps a pointer to it and reads it in RapportRacine.
        const TLigne ligne = Ligne(c.Coups);
        TRapport r = Rapport(m, TGenreRapport::CoupRacine, c.Ecoule);
        r.Score = c.Score;
        r.NumeroCoup = c.Numero;
        // Independent of the line: in "nps tronque" the move is b1c3 while the line starts with
        // e2e4.
        r.TexteCoup = c.TexteCoup;
        r.Ligne = &ligne;
        // Called once and before the next check, because this call replaces TexteMeilleureLigne; a
        // second call would find the line unchanged and drop the pv.
        EXPECT_EQ(c.Rapport, RapportRacine(redacteur, r).Vue()) << c.Nom;
        EXPECT_EQ(c.Apres, redacteur.TexteMeilleureLigne.Vue()) << c.Nom;
    }
}

TEST(Rapports, RapportRacineLigneComplete) {
    // A line of 101 moves fits the report whole.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    std::string coups;
    // Two knight moves in turn, never played on a board, so their legality does not matter. Each
    // takes five characters with its space, 505 in all, and the last space matches the end of the
    // report.
    for (int32_t k = 0; k < LongueurLigneMax; ++k) coups += k % 2 == 0 ? "g1f3 " : "f3g1 ";
    TRedacteurExact redacteur;
    redacteur.TexteMeilleureLigne.Vider();
    const TLigne ligne = Ligne(coups);
    TRapport r = Rapport(m, TGenreRapport::CoupRacine, 1);
    r.NumeroCoup = 1;
    r.TexteCoup = "g1f3";
    r.Ligne = &ligne;
    const std::string rapport(RapportRacine(redacteur, r).Vue());
    ASSERT_GE(rapport.size(), coups.size());
    // Only the tail is compared, the 4 being the length of " pv "; depth, nodes and score are left
    // unset and may be anything.
    EXPECT_EQ(" pv " + coups, rapport.substr(rapport.size() - coups.size() - 4));
}

struct TCasPeriodique {
    int32_t Selective;
    uint64_t Noeuds, Remplies;
    uint32_t Ecoule;
    const char* Rapport;
};

// With no elapsed time the nps field is left out, where the root report writes "-". Both figures
// are truncated: 65536 nodes in 7 ms give 9362285, and one entry short of full gives 999, not
// 1000.
const TCasPeriodique CasPeriodique[] = {
    {14, 131072, 129000, 1000, "info seldepth 14 nodes 131072 nps 131072 hashfull 41"},
    {14, 131072, 129000, 0, "info seldepth 14 nodes 131072 hashfull 41"},
    {3, 65536, 3145727, 7, "info seldepth 3 nodes 65536 nps 9362285 hashfull 999"},
};

TEST(Rapports, RapportPeriodique) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasPeriodique& c : CasPeriodique) {
        m.Recherche.ProfondeurSelective = c.Selective;
        m.Recherche.NbNoeuds = c.Noeuds;
        m.Tables.NbEntreesRemplies = c.Remplies;
        m.Recherche.ProfondeurIteration = 99;  // not shown
        // No writer is passed: this report has no line to remember. The fields above must be set
        // first, as Rapport reads them when called.
        EXPECT_EQ(c.Rapport,
                  RapportPeriodique(Rapport(m, TGenreRapport::Periodique, c.Ecoule)).Vue());
    }
}

}  // namespace
