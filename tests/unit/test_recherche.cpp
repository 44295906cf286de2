// The main and quiescence searches: mate and repetition scores, the table and
// killer side effects, the clock stop, and whole searches by the driver.
#include <gtest/gtest.h>

#include "movegen/attaques.h"
#include "recherche_commun.h"
#include "search/classic/recherche.h"
#include "search/classic/reflechir.h"
#include "search/classic/tables_hachage.h"

namespace {

using namespace recherche_test;

// The fields the driver sets before an iteration, for a search started by hand.
// distanceRacine > 0 puts the root that many plies above the current position.
void PreparerIteration(TSkarvolin& m, int32_t iteration, int32_t distanceRacine = 0) {
    m.Recherche.Canal = &SortieMuette;
    m.Recherche.PlyRacine = m.Position.Ply - distanceRacine;
    m.Recherche.TopDepart = PlateformeTicks();
    m.Recherche.TopChrono = m.Recherche.TopDepart;
    m.Recherche.TempsAlloue = UINT32_MAX;
    m.Recherche.LimiteLignePrincipale = 0;
    m.Recherche.ProfondeurIteration = iteration;
    m.Recherche.NbNoeuds = 0;
    m.Recherche.ProfondeurSelective = 0;
    m.Recherche.RechercheActive = true;
    m.Recherche.LigneQuiescence = &m.Recherche.LigneQuiescenceStockage;
}

TCoupMemorise PremierCoup(const TLigne& l) {
    return {l.CoupsLigne[0].Piece, l.CoupsLigne[0].Arrivee, l.CoupsLigne[0].Promotion};
}

bool MemeCoup(const TCoupMemorise& a, const TCoupMemorise& b) {
    return a.Piece == b.Piece && a.Arrivee == b.Arrivee && a.Promotion == b.Promotion;
}

struct TCasMat {
    const char* Nom;
    const char* Fen;  // "" : the moves below from a new game
    const char* Coups;
    int16_t Profondeur;
    int16_t Score;
    const char* Coup;  // first move of the line, "" when the line may be empty
};

const TCasMat CasMat[] = {
    {"mat en un", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", 1, 15000 - 1, "a1a8"},
    {"mat en un plus profond", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", 4, 15000 - 1, "a1a8"},
    {"mat du berger inverse", "", "f2f3 e7e5 g2g4", 2, 15000 - 1, "d8h4"},
    {"mat en deux", "7k/8/8/8/8/8/R7/1R5K w - - 0 1", "", 3, 15000 - 3, ""},
    {"mat en deux plus profond", "7k/8/8/8/8/8/R7/1R5K w - - 0 1", "", 5, 15000 - 3, ""},
    {"mat subi en un", "6rk/8/8/8/1P6/8/q7/7K w - - 0 1", "", 2, -(15000 - 2), "b4b5"},
    {"mat subi, plus profond", "6rk/8/8/8/1P6/8/q7/7K w - - 0 1", "", 3, -(15000 - 2), "b4b5"},
    {"deja mat", "", "f2f3 e7e5 g2g4 d8h4", 3, -15000, ""},
    {"pat", "6rk/8/8/8/8/8/r7/7K w - - 0 1", "", 3, 0, ""},
};

TEST(Recherche, MatsEtPat) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasMat& c : CasMat) {
        if (*c.Fen == 0) {
            JouerListe(m, c.Coups);
        } else {
            ChargerPosition(m, c.Fen);
        }
        const int32_t ply = m.Position.Ply;
        const uint64_t cle = m.Position.CleHachage;
        // Every depth up to the case's, as the driver would, full window each time.
        int16_t s = 0;
        TLigne ligne{};
        for (int16_t p = 1; p <= c.Profondeur; ++p) {
            PreparerIteration(m, p);
            ligne.Longueur = 0;
            s = AlphaBeta(m.Chercheur(), p, -32767, 32767, ligne);
        }
        EXPECT_EQ(c.Score, s) << c.Nom;
        EXPECT_EQ(ply, m.Position.Ply) << c.Nom;
        EXPECT_EQ(cle, m.Position.CleHachage) << c.Nom;
        if (*c.Coup != 0) {
            ASSERT_GE(ligne.Longueur, 1) << c.Nom;
            EXPECT_TRUE(MemeCoup(Coup(m.Position, c.Coup), PremierCoup(ligne))) << c.Nom;
        }
    }
}

TEST(Recherche, MatEnDeuxJoueJusquAuBout) {
    // The driver stops on the mate score and its moves mate. Depth 3 sees the
    // mate; when its aspiration window fails high, depth 4 scores it with the full
    // window, and the search ends there, far below its depth limit.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    ChargerPosition(m, "7k/8/8/8/8/8/R7/1R5K w - - 0 1");
    m.ProfondeurLimite = 20;
    Reflechir(m, SortieMuette, LimitesSansChrono());
    EXPECT_GE(m.Recherche.ProfondeurIteration, 3);
    EXPECT_LE(m.Recherche.ProfondeurIteration, 4);
    Reflechir(m, SortieMuette, LimitesSansChrono());  // black's best defence
    Reflechir(m, SortieMuette, LimitesSansChrono());
    EXPECT_EQ(1, m.Recherche.ProfondeurIteration);
    GenererCoups(m.Position);
    EXPECT_EQ(0, m.Position.ListeCoups[m.Position.Ply].NbCoups);
    EXPECT_TRUE(RoiEnEchec(m.Position, m.Position.Trait));
}

struct TCasRepetition {
    const char* Coups;
    bool Repetition;
};

const TCasRepetition CasRepetition[] = {
    {"", false},
    {"g1f3", false},
    {"g1f3 g8f6 f3g1", false},
    {"g1f3 g8f6 f3g1 f6g8", true},
    {"e2e4 g8f6 g1f3 f6g8 f3g1", true},
    {"g1f3 g8f6 f3g1 f6g8 e2e4", false},
    {"g1f3 g8f6 f3g1 f6g8 e2e4 e7e5", false},
    {"g1f3 b8c6 f3g1 c6b8 b1c3 g8f6 c3b1 f6g8", true},
    {"e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3", true},
};

TEST(Recherche, EstRepetition) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasRepetition& c : CasRepetition) {
        JouerListe(m, c.Coups);
        EXPECT_EQ(c.Repetition, EstRepetition(m.Position)) << c.Coups;
    }
}

TEST(Recherche, RepetitionSousLaRacine) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    TLigne ligne{};
    // One ply below the root, the repeated start position scores -25 at once.
    JouerListe(m, "g1f3 g8f6 f3g1 f6g8");
    PreparerIteration(m, 3, 1);
    EXPECT_EQ(-25, AlphaBeta(m.Chercheur(), 3, -32767, 32767, ligne));
    EXPECT_EQ(1u, m.Recherche.NbNoeuds);
    // At the root it is searched like any position.
    PreparerIteration(m, 2);
    AlphaBeta(m.Chercheur(), 2, -32767, 32767, ligne);
    EXPECT_GT(m.Recherche.NbNoeuds, 20u);
    // A table entry answers before the repetition test.
    JouerListe(m, "g1f3 g8f6 f3g1 f6g8");
    StockeHachage(m.Chercheur(), 10, 77, BorneExacte, -1, -1, -1);
    PreparerIteration(m, 3, 1);
    EXPECT_EQ(77, AlphaBeta(m.Chercheur(), 3, -32767, 32767, ligne));
}

TEST(Recherche, TableALaRacineEtAuDessous) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    TLigne ligne{};
    JouerListe(m, "e2e4 e7e5");
    EntreeHachage& slot = m.Tables.TableHachage[m.Position.CleHachage % TailleTables];
    const TCoupMemorise nf3 = Coup(m.Position, "g1f3");
    const TCoupMemorise autre{7, 7, 7};

    // Below the root an exact entry deep enough cuts at once.
    StockeHachage(m.Chercheur(), 50, 1234, BorneExacte, static_cast<int8_t>(nf3.Piece),
                  static_cast<int8_t>(nf3.Arrivee), -1);
    PreparerIteration(m, 1, 1);
    EXPECT_EQ(1234, AlphaBeta(m.Chercheur(), 1, -32767, 32767, ligne));
    EXPECT_EQ(1u, m.Recherche.NbNoeuds);

    // At the root it never cuts, and a cut leaves CoupHachage as it was.
    PreparerIteration(m, 1);
    m.Recherche.CoupHachage = autre;
    m.Recherche.CoupsTueurs[m.Position.Ply] = {-1, -1, -1};
    const int16_t s = AlphaBeta(m.Chercheur(), 1, -32767, 32767, ligne);
    EXPECT_NE(1234, s);
    EXPECT_GT(m.Recherche.NbNoeuds, 1u);

    // An entry that does not cut gives its move to the ordering: searched first.
    slot.Profondeur = 0;
    slot.Borne = BorneExacte;
    slot.Piece = static_cast<int8_t>(nf3.Piece);
    slot.Arrivee = static_cast<int8_t>(nf3.Arrivee);
    m.Recherche.CoupHachage = autre;
    PreparerIteration(m, 1);
    AlphaBeta(m.Chercheur(), 1, -32767, 32767, ligne);
    const TListeCoups& liste = m.Position.ListeCoups[m.Position.Ply];
    EXPECT_EQ(nf3.Piece, liste.Coups[liste.NbCoups].Piece);
    EXPECT_EQ(nf3.Arrivee, liste.Coups[liste.NbCoups].Arrivee);
}

TEST(Recherche, StockagesEtTueur) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    TLigne ligne{};
    JouerListe(m, "d2d4 d7d5");
    const EntreeHachage& slot = m.Tables.TableHachage[m.Position.CleHachage % TailleTables];

    // The first move reaches Beta: Beta stored as a lower bound with that move,
    // which becomes the killer of the ply.
    PreparerIteration(m, 1, 1);
    m.Recherche.CoupsTueurs[m.Position.Ply] = {-1, -1, -1};
    EXPECT_EQ(-5000, AlphaBeta(m.Chercheur(), 1, -32767, -5000, ligne));
    const TListeCoups& liste = m.Position.ListeCoups[m.Position.Ply];
    const TEntreeCoup& premier = liste.Coups[liste.NbCoups];
    EXPECT_EQ(BorneInferieure, slot.Borne);
    EXPECT_EQ(-5000, int16_t{slot.Score});  // a copy: the slot is packed
    EXPECT_EQ(1, slot.Profondeur);
    EXPECT_EQ(premier.Piece, slot.Piece);
    EXPECT_EQ(premier.Arrivee, slot.Arrivee);
    EXPECT_EQ(premier.Piece, m.Recherche.CoupsTueurs[m.Position.Ply].Piece);
    EXPECT_EQ(premier.Arrivee, m.Recherche.CoupsTueurs[m.Position.Ply].Arrivee);
    EXPECT_EQ(0, ligne.Longueur);

    // No move raises Alpha: Alpha stored as an upper bound without a move.
    ViderTables(m.Tables);
    PreparerIteration(m, 2, 1);
    EXPECT_EQ(5000, AlphaBeta(m.Chercheur(), 2, 5000, 5001, ligne));
    EXPECT_EQ(BorneSuperieure, slot.Borne);
    EXPECT_EQ(5000, int16_t{slot.Score});  // a copy: the slot is packed
    EXPECT_EQ(2, slot.Profondeur);
    EXPECT_EQ(-1, slot.Piece);
    EXPECT_EQ(0, ligne.Longueur);

    // The full window: an exact score without a move, and a line of two moves.
    ViderTables(m.Tables);
    PreparerIteration(m, 2, 1);
    const int16_t s = AlphaBeta(m.Chercheur(), 2, -32767, 32767, ligne);
    EXPECT_EQ(BorneExacte, slot.Borne);
    EXPECT_EQ(s, int16_t{slot.Score});  // a copy: the slot is packed
    EXPECT_EQ(-1, slot.Piece);
    EXPECT_EQ(2, ligne.Longueur);
    EXPECT_TRUE(
        EstLegal(m.Position, TexteCoup(m.Position, ligne.CoupsLigne[0].Depart,
                                       ligne.CoupsLigne[0].Arrivee, ligne.CoupsLigne[0].Promotion)
                                 .Vue()));
}

TEST(Recherche, ProfondeurZeroEtQuiescence) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    TLigne ligne{};
    // A position full of captures: the depth-0 node searches them with the full
    // window whatever its own, and stores the value as exact at depth 0.
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    ChargerPosition(m, kiwipete);
    PreparerIteration(m, 1, 1);
    const int16_t v = AlphaBeta(m.Chercheur(), 0, 10, 11, ligne);
    const EntreeHachage& slot = m.Tables.TableHachage[m.Position.CleHachage % TailleTables];
    EXPECT_EQ(BorneExacte, slot.Borne);
    EXPECT_EQ(0, slot.Profondeur);
    EXPECT_EQ(v, int16_t{slot.Score});  // a copy: the slot is packed
    EXPECT_EQ(-1, slot.Piece);
    EXPECT_GT(m.Recherche.NbNoeuds, 2u);
    EXPECT_GT(m.Recherche.ProfondeurSelective, 1);
    ChargerPosition(m, kiwipete);
    PreparerIteration(m, 1, 1);
    EXPECT_EQ(v, Quiescence(m.Chercheur(), -32767, 32767));

    // Standing pat at Beta or above: Beta, no capture searched, nothing stored.
    ChargerPosition(m, kiwipete);
    PreparerIteration(m, 1, 1);
    EXPECT_EQ(-30000, Quiescence(m.Chercheur(), -32767, -30000));
    EXPECT_EQ(1u, m.Recherche.NbNoeuds);
    EXPECT_EQ(CleVide, m.Tables.TableHachageQ[m.Position.CleHachage % TailleTables].Cle);

    // In check there is no standing pat: the main search answers, mate included.
    JouerListe(m, "f2f3 e7e5 g2g4 d8h4");
    PreparerIteration(m, 3, 2);
    EXPECT_EQ(-(15000 - 2), Quiescence(m.Chercheur(), -32767, 32767));
    EXPECT_EQ(CleVide, m.Tables.TableHachageQ[m.Position.CleHachage % TailleTables].Cle);
}

TEST(Recherche, ArretParLHorloge) {
    // From the second iteration on, a clock test that fails stops the search: every
    // node above returns 0 at once and takes its move back, with no store, killer
    // or line after the stop. Here the stop comes long before the first root move's
    // subtree (depth 3) can be complete, so an entry of depth 3 or more, or a root
    // line, could only come from a store made after it.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (uint64_t avantArret : {0u, 1u, 7u, 300u, 2000u}) {
        ChargerPosition(m, fen);
        const int32_t ply = m.Position.Ply;
        const uint64_t cle = m.Position.CleHachage;
        PreparerIteration(m, 2);
        m.Recherche.TempsAlloue = 0;  // used up
        m.Recherche.NbNoeuds = 2048 - avantArret;
        TLigne ligne{};
        EXPECT_EQ(0, AlphaBeta(m.Chercheur(), 4, -32767, 32767, ligne)) << avantArret;
        EXPECT_FALSE(m.Recherche.RechercheActive);
        EXPECT_EQ(2048u, m.Recherche.NbNoeuds) << avantArret;
        EXPECT_EQ(ply, m.Position.Ply);
        EXPECT_EQ(cle, m.Position.CleHachage);
        EXPECT_EQ(0, ligne.Longueur) << avantArret;
        if (avantArret <= 1) {
            EXPECT_EQ(0u, m.Tables.NbEntreesRemplies) << avantArret;
        }
        for (uint64_t i = 0; i < m.Tables.NbEntreesEnService; ++i) {
            const EntreeHachage& e = m.Tables.TableHachage[i];
            if (e.Cle != CleVide) {
                EXPECT_LT(e.Profondeur, 3) << avantArret;
            }
        }
    }
    // The first iteration is never stopped by the clock.
    ChargerPosition(m, fen);
    PreparerIteration(m, 1);
    m.Recherche.TempsAlloue = 0;
    TLigne ligne{};
    AlphaBeta(m.Chercheur(), 3, -32767, 32767, ligne);
    EXPECT_TRUE(m.Recherche.RechercheActive);
    EXPECT_GT(m.Recherche.NbNoeuds, 2048u);
    EXPECT_GE(ligne.Longueur, 3);
}

TEST(Recherche, ReflechirJoueUnCoupLegal) {
    struct TCas {
        TModeTemps Mode;
        int32_t Temps, Limite, Profondeur;  // clocks, depth limit, depth reached
    };
    const TCas cas[] = {
        {TModeTemps::SansChrono, 0, 4, 4},
        {TModeTemps::Partie, 3000, 0, 1},  // budget 0: one iteration
        {TModeTemps::Partie, 1000, 0, 1},  // negative before the cap: one iteration
        {TModeTemps::Essai, 1000, 0, 1},   // the plain formula gives -200: one iteration
        {TModeTemps::Partie, 100000000, 3, 3},
    };
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCas& c : cas) {
        JouerListe(m, "e2e4 c7c5 g1f3");
        m.TempsBlanc = m.TempsNoir = c.Temps;
        m.IncrementBlanc = m.IncrementNoir = 0;
        m.ProfondeurLimite = c.Limite;
        TBilanRecherche bilan{};
        const TLimites limites = c.Mode == TModeTemps::SansChrono ? LimitesSansChrono()
                                 : c.Mode == TModeTemps::Essai
                                     ? LimitesEssai(m.Pendules(), m.Position.Trait)
                                     : LimitesPartie(m.Pendules(), m.Position.Trait);
        const TTexteCoup coup = Reflechir(m, SortieMuette, limites, &bilan);
        EXPECT_EQ(c.Profondeur, m.Recherche.ProfondeurIteration);
        EXPECT_EQ(c.Profondeur, bilan.Profondeur);
        EXPECT_GE(bilan.NbNoeudsTotal, m.Recherche.NbNoeuds);
        ASSERT_EQ(5, m.Position.Ply);
        AnnulerCoup(m.Position);
        EXPECT_TRUE(EstLegal(m.Position, coup.Vue())) << coup.Vue();
    }
}

}  // namespace
