// Probe and store rules of the two transposition tables, on hand-filled slots.
#include <gtest/gtest.h>

#include "position/nouvelle_partie.h"
#include "search/classic/moteur.h"
#include "search/classic/tables_hachage.h"

namespace {

constexpr uint64_t CleA = 0x1234567890ABCull;
constexpr uint64_t CleB = CleA + TailleTables;  // same slot as CleA

struct TMoteur {
    TSkarvolin* m = CreerSkarvolin();
    ~TMoteur() { DetruireSkarvolin(m); }
};

EntreeHachage& Slot(EntreeHachage* table, uint64_t cle) {
    return table[cle % TailleTables];
}

struct TCasSonde {
    const char* Nom;
    bool MemeCle;  // the slot belongs to the probed position
    int16_t ProfondeurSlot;
    uint8_t Borne;
    int16_t ScoreSlot;
    int8_t Piece, Arrivee, Promotion;  // the slot's move
    int16_t Profondeur, Alpha, Beta;   // the probe (depth unused by the quiescence probe)
    int16_t Reponse;                   // main table
    TCoupMemorise CoupApres;           // CoupHachage after the main probe
    int16_t ReponseQ;                  // quiescence table
    TCoupMemorise CoupApresQ;          // CoupHachageQ after the quiescence probe
};

// CoupHachage and CoupHachageQ hold {7, 20, 5} before every probe.
constexpr TCoupMemorise Avant{7, 20, 5};

const TCasSonde CasSonde[] = {
    {"autre position",
     false,
     9,
     BorneExacte,
     50,
     3,
     30,
     -1,
     2,
     -10,
     10,  //
     PasDeCoupure,
     Avant,
     PasDeCoupure,
     {3, 30, -1}},
    {"autre position sans coup",
     false,
     9,
     BorneExacte,
     50,
     -1,
     30,
     4,
     2,
     -10,
     10,  //
     PasDeCoupure,
     Avant,
     PasDeCoupure,
     {-1, -1, 5}},
    {"exacte hors fenetre haute", true, 3, BorneExacte, 500, 3, 30, -1, 3, -10, 10,  //
     500, Avant, 500, Avant},
    {"exacte hors fenetre basse", true, 3, BorneExacte, -700, 3, 30, -1, 2, -10, 10,  //
     -700, Avant, -700, Avant},
    {"exacte trop peu profonde",
     true,
     1,
     BorneExacte,
     5,
     12,
     44,
     5,
     2,
     -10,
     10,  //
     PasDeCoupure,
     {12, 44, 5},
     5,
     Avant},
    {"superieure egale a alpha", true, 4, BorneSuperieure, -10, 3, 30, -1, 4, -10, 10,  //
     -10, Avant, -10, Avant},
    {"superieure sous alpha", true, 4, BorneSuperieure, -90, 3, 30, -1, 4, -10, 10,  //
     -10, Avant, -10, Avant},
    {"superieure dans la fenetre",
     true,
     4,
     BorneSuperieure,
     0,
     3,
     30,
     -1,
     4,
     -10,
     10,  //
     PasDeCoupure,
     {3, 30, -1},
     PasDeCoupure,
     {3, 30, -1}},
    {"inferieure egale a beta", true, 4, BorneInferieure, 10, 3, 30, -1, 4, -10, 10,  //
     10, Avant, 10, Avant},
    {"inferieure au-dessus de beta", true, 4, BorneInferieure, 800, 3, 30, -1, 4, -10, 10,  //
     10, Avant, 10, Avant},
    {"inferieure dans la fenetre",
     true,
     4,
     BorneInferieure,
     9,
     29,
     1,
     4,
     4,
     -10,
     10,  //
     PasDeCoupure,
     {29, 1, 4},
     PasDeCoupure,
     {29, 1, 4}},
    {"inferieure trop peu profonde",
     true,
     0,
     BorneInferieure,
     800,
     3,
     30,
     -1,
     1,
     -10,
     10,  //
     PasDeCoupure,
     {3, 30, -1},
     10,
     Avant},
    {"sans coup et sans coupure",
     true,
     4,
     BorneSuperieure,
     0,
     -1,
     30,
     4,
     4,
     -10,
     10,  //
     PasDeCoupure,
     {-1, -1, 5},
     PasDeCoupure,
     {-1, -1, 5}},
};

void EcritSlotTest(EntreeHachage& e, uint64_t cle, const TCasSonde& c) {
    e.Cle = cle;
    e.Profondeur = c.ProfondeurSlot;
    e.Borne = c.Borne;
    e.Score = c.ScoreSlot;
    e.Piece = c.Piece;
    e.Arrivee = c.Arrivee;
    e.Promotion = c.Promotion;
}

void ExpectCoup(const TCoupMemorise& attendu, const TCoupMemorise& obtenu, const char* nom) {
    EXPECT_EQ(attendu.Piece, obtenu.Piece) << nom;
    EXPECT_EQ(attendu.Arrivee, obtenu.Arrivee) << nom;
    EXPECT_EQ(attendu.Promotion, obtenu.Promotion) << nom;
}

TEST(TablesHachage, SondesDesDeuxTables) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasSonde& c : CasSonde) {
        m.Position.CleHachage = CleA;
        EcritSlotTest(Slot(m.Tables.TableHachage, CleA), c.MemeCle ? CleA : CleB, c);
        EcritSlotTest(Slot(m.Tables.TableHachageQ, CleA), c.MemeCle ? CleA : CleB, c);
        m.Recherche.CoupHachage = Avant;
        m.Recherche.CoupHachageQ = Avant;
        EXPECT_EQ(c.Reponse, SondeHachage(m.Chercheur(), c.Profondeur, c.Alpha, c.Beta)) << c.Nom;
        ExpectCoup(c.CoupApres, m.Recherche.CoupHachage, c.Nom);
        EXPECT_EQ(c.ReponseQ, SondeHachageQ(m.Chercheur(), c.Alpha, c.Beta)) << c.Nom;
        ExpectCoup(c.CoupApresQ, m.Recherche.CoupHachageQ, c.Nom);
    }
}

TEST(TablesHachage, StockageEtComptage) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    ViderTables(m.Tables);
    ASSERT_EQ(0u, m.Tables.NbEntreesRemplies);
    m.Position.CleHachage = CleA;

    // An empty slot filled with a move: every field written, counted once.
    StockeHachage(m.Chercheur(), 6, -321, BorneInferieure, 9, 19, -1);
    const EntreeHachage& e = Slot(m.Tables.TableHachage, CleA);
    EXPECT_EQ(CleA, e.Cle);
    EXPECT_EQ(6, e.Profondeur);
    EXPECT_EQ(BorneInferieure, e.Borne);
    EXPECT_EQ(-321, int16_t{e.Score});  // a copy: the slot is packed
    EXPECT_EQ(9, e.Piece);
    EXPECT_EQ(19, e.Arrivee);
    EXPECT_EQ(-1, e.Promotion);
    EXPECT_EQ(1u, m.Tables.NbEntreesRemplies);

    // Stored again, without a move: not counted, the old squares stay, Piece says none.
    StockeHachage(m.Chercheur(), 2, 44, BorneSuperieure, -1, -1, -1);
    EXPECT_EQ(2, e.Profondeur);
    EXPECT_EQ(BorneSuperieure, e.Borne);
    EXPECT_EQ(44, int16_t{e.Score});  // a copy: the slot is packed
    EXPECT_EQ(-1, e.Piece);
    EXPECT_EQ(19, e.Arrivee);
    EXPECT_EQ(-1, e.Promotion);
    EXPECT_EQ(1u, m.Tables.NbEntreesRemplies);

    // Another position with the same remainder takes the slot, whatever its depth.
    m.Position.CleHachage = CleB;
    StockeHachage(m.Chercheur(), 0, 7, BorneExacte, 8, 64, 5);
    EXPECT_EQ(CleB, e.Cle);
    EXPECT_EQ(0, e.Profondeur);
    EXPECT_EQ(5, e.Promotion);
    EXPECT_EQ(1u, m.Tables.NbEntreesRemplies);
    m.Position.CleHachage = CleA;
    EXPECT_EQ(PasDeCoupure, SondeHachage(m.Chercheur(), 0, -100, 100));

    // The quiescence table: no depth written, never counted.
    m.Position.CleHachage = CleA + 1;
    EntreeHachage& q = Slot(m.Tables.TableHachageQ, CleA + 1);
    q.Profondeur = 77;
    StockeHachageQ(m.Chercheur(), 250, BorneExacte, 31, 4, -1);
    EXPECT_EQ(CleA + 1, q.Cle);
    EXPECT_EQ(77, q.Profondeur);
    EXPECT_EQ(250, int16_t{q.Score});  // a copy: the slot is packed
    EXPECT_EQ(31, q.Piece);
    EXPECT_EQ(4, q.Arrivee);
    EXPECT_EQ(1u, m.Tables.NbEntreesRemplies);
    EXPECT_EQ(250, SondeHachageQ(m.Chercheur(), 300, 400));

    // A new emptying starts the count again.
    StockeHachage(m.Chercheur(), 1, 1, BorneExacte, -1, -1, -1);
    EXPECT_EQ(2u, m.Tables.NbEntreesRemplies);
    ViderTables(m.Tables);
    EXPECT_EQ(0u, m.Tables.NbEntreesRemplies);
    EXPECT_EQ(CleVide, Slot(m.Tables.TableHachage, CleA).Cle);
    EXPECT_EQ(-1, Slot(m.Tables.TableHachageQ, CleA + 1).Piece);
}

TEST(TablesHachage, ObjetNeufJamaisVide) {
    // Before the first new game every slot is all zero: a store there is not
    // counted as filling an empty slot, and a key-0 probe sees an exact score 0.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    m.Position.CleHachage = 0;
    EXPECT_EQ(0, SondeHachage(m.Chercheur(), 0, -5, 5));
    m.Position.CleHachage = CleA;
    StockeHachage(m.Chercheur(), 3, 10, BorneExacte, -1, -1, -1);
    EXPECT_EQ(0u, m.Tables.NbEntreesRemplies);
}

}  // namespace
