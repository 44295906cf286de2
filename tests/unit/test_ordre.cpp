// Ordering scores of both searches and the stable sort taken from the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "recherche_commun.h"
#include "search/classic/ordre.h"

namespace {

using namespace recherche_test;

constexpr const char* Depart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct TCasNote {
    const char* Nom;
    const char* Fen;
    const char* Coup;     // the move scored
    const char* Tueur;    // killer of the ply, "" for none
    const char* Hachage;  // CoupHachage, "" for none
    const char* Ligne;    // LignePrincipale[Ply], "" for none
    int32_t Limite;       // LimiteLignePrincipale - Ply
    int32_t Note;         // NoteCoup
};

const TCasNote CasNote[] = {
    {"pion calme", Depart, "e2e4", "", "", "", 0, -1},
    {"cavalier calme", Depart, "g1f3", "", "", "", 0, -2},
    {"tueur", Depart, "g1f3", "g1f3", "", "", 0, 2998},
    {"tueur d'un autre coup", Depart, "g1f3", "b1c3", "", "", 0, -2},
    {"coup de la table", Depart, "g1f3", "", "g1f3", "", 0, 8998},
    {"ligne principale", Depart, "g1f3", "", "", "g1f3", 0, 1998},
    {"ligne principale au-dela de la limite", Depart, "g1f3", "", "", "g1f3", -1, -2},
    {"les trois primes", Depart, "g1f3", "g1f3", "g1f3", "g1f3", 3, 13998},
    {"roi calme", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", "", "", "", 0, -6},
    {"pion prend pion", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "", "", "", 0, 399},
    {"pion prend dame", "4k3/8/8/3q4/4P3/8/8/3QK3 w - - 0 1", "e4d5", "", "", "", 0, 974},
    {"dame prend dame", "4k3/8/8/3q4/4P3/8/8/3QK3 w - - 0 1", "d1d5", "", "", "", 0, 1270},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "", "", "", 0, -1},
    {"tour noire prend cavalier", "r3k3/8/8/8/8/8/8/N3K3 b - - 0 1", "a8a1", "", "", "", 0, 321},
    // Promotion is never compared: the killer and the table move name the queen.
    {"promotion en cavalier", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b7b8q", "b7b8q", "", 0,
     11999},
    {"promotion qui prend", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "", "", "", 0, 499},
};

TCoupMemorise CoupOuRien(const TSkarvolin& m, const char* texte) {
    return *texte == 0 ? AucunCoup : Coup(m.Position, texte);
}

TEST(Ordre, NoteCoup) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasNote& c : CasNote) {
        ChargerPosition(m, c.Fen);
        GenererCoups(m.Position);
        const int32_t i = IndexCoup(m.Position, c.Coup);
        ASSERT_NE(0, i) << c.Nom;
        m.Recherche.CoupsTueurs[m.Position.Ply] = CoupOuRien(m, c.Tueur);
        m.Recherche.CoupHachage = CoupOuRien(m, c.Hachage);
        m.Recherche.LignePrincipale[m.Position.Ply] = CoupOuRien(m, c.Ligne);
        m.Recherche.LimiteLignePrincipale = m.Position.Ply + c.Limite;
        EXPECT_EQ(c.Note, NoteCoup(m.Chercheur(), i)) << c.Nom;
    }
}

struct TCasNoteQ {
    const char* Nom;
    const char* Fen;
    const char* Coup;
    const char* Tueur;
    const char* Hachage;  // CoupHachageQ; CoupHachage holds the same move and must not count
    int32_t Note;
};

// The positional term is the square left minus the square reached, from the
// mover's side of TablePositions: white queen d1 0, d5 16; black knight g8 -29,
// f6 -6; black queen d8 0, f6 8; white pawn b7 70, a8 0.
const TCasNoteQ CasNoteQ[] = {
    {"dame prend dame", "4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", "d1d5", "", "", 1270 - 16},
    {"cavalier noir prend cavalier", "3qk1n1/8/5N2/8/8/8/8/4K3 b - - 0 1", "g8f6", "", "",
     623 - 23},
    {"dame noire prend cavalier", "3qk1n1/8/5N2/8/8/8/8/4K3 b - - 0 1", "d8f6", "", "", 320 - 8},
    {"tueur", "3qk1n1/8/5N2/8/8/8/8/4K3 b - - 0 1", "d8f6", "d8f6", "", 312 + 3000},
    {"coup de la table", "3qk1n1/8/5N2/8/8/8/8/4K3 b - - 0 1", "d8f6", "", "d8f6", 312 + 9000},
    {"promotion qui prend", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "", "", 499 + 70},
};

TEST(Ordre, NoteCoupQ) {
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const TCasNoteQ& c : CasNoteQ) {
        ChargerPosition(m, c.Fen);
        GenererCaptures(m.Position);
        const int32_t i = IndexCoup(m.Position, c.Coup);
        ASSERT_NE(0, i) << c.Nom;
        m.Recherche.CoupsTueurs[m.Position.Ply] = CoupOuRien(m, c.Tueur);
        m.Recherche.CoupHachageQ = CoupOuRien(m, c.Hachage);
        m.Recherche.CoupHachage =
            Coup(m.Position, c.Coup);  // the main search's move plays no part here
        m.Recherche.LimiteLignePrincipale = 0;
        EXPECT_EQ(c.Note, NoteCoupQ(m.Chercheur(), i)) << c.Nom;
    }
}

// The sort against a reference: a stable sort by ascending score of the list as
// generated, each entry moving with all its fields.
void VerifieTri(TSkarvolin& m, bool quiescence, const char* nom) {
    const TListeCoups& liste = m.Position.ListeCoups[m.Position.Ply];
    std::vector<TEntreeCoup> attendu(liste.Coups + 1, liste.Coups + 1 + liste.NbCoups);
    for (size_t k = 0; k < attendu.size(); ++k) {
        attendu[k].Score = quiescence ? NoteCoupQ(m.Chercheur(), static_cast<int32_t>(k + 1))
                                      : NoteCoup(m.Chercheur(), static_cast<int32_t>(k + 1));
    }
    std::stable_sort(attendu.begin(), attendu.end(),
                     [](const TEntreeCoup& a, const TEntreeCoup& b) { return a.Score < b.Score; });
    if (quiescence) {
        TrieCoupsQ(m.Chercheur());
    } else {
        TrieCoups(m.Chercheur());
    }
    ASSERT_EQ(static_cast<int32_t>(attendu.size()), liste.NbCoups) << nom;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& a = attendu[static_cast<size_t>(i - 1)];
        const TEntreeCoup& e = liste.Coups[i];
        EXPECT_EQ(a.Piece, e.Piece) << nom << " entry " << i;
        EXPECT_EQ(a.Arrivee, e.Arrivee) << nom << " entry " << i;
        EXPECT_EQ(a.Prise, e.Prise) << nom << " entry " << i;
        EXPECT_EQ(a.Promotion, e.Promotion) << nom << " entry " << i;
        EXPECT_EQ(a.Score, e.Score) << nom << " entry " << i;
    }
}

TEST(Ordre, TriStableContreReference) {
    const char* fens[] = {
        Depart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    for (const char* fen : fens) {
        ChargerPosition(m, fen);
        GenererCoups(m.Position);
        const TListeCoups& liste = m.Position.ListeCoups[m.Position.Ply];
        // A killer, a table move and a line move among the moves, so that every
        // bonus takes part.
        m.Recherche.CoupsTueurs[m.Position.Ply] = {liste.Coups[2].Piece, liste.Coups[2].Arrivee,
                                                   -1};
        m.Recherche.CoupHachage = {liste.Coups[liste.NbCoups / 2].Piece,
                                   liste.Coups[liste.NbCoups / 2].Arrivee, -1};
        m.Recherche.CoupHachageQ = m.Recherche.CoupHachage;
        m.Recherche.LignePrincipale[m.Position.Ply] = {liste.Coups[1].Piece, liste.Coups[1].Arrivee,
                                                       -1};
        m.Recherche.LimiteLignePrincipale = m.Position.Ply;
        VerifieTri(m, false, fen);
        GenererCaptures(m.Position);
        VerifieTri(m, true, fen);
    }
}

TEST(Ordre, OrdreDeRecherche) {
    // Taken from the end: the highest score first, and among equal scores the
    // entry generated later.
    TMoteur moteur;
    TSkarvolin& m = *moteur.m;
    ChargerPosition(m, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    m.Recherche.CoupsTueurs[m.Position.Ply] = AucunCoup;
    m.Recherche.CoupHachage = AucunCoup;
    m.Recherche.LimiteLignePrincipale = 0;
    GenererCoups(m.Position);
    const std::string genere = TexteListe(m.Position);
    TrieCoups(m.Chercheur());
    const std::string trie = TexteListe(m.Position);
    // The four promotions tie at -1 with the pawn's other moves none; the king's
    // moves score -6 and come first in the list, so last in the search.
    std::vector<std::string> promotionsGenerees, promotionsTriees;
    for (const std::string* t : {&genere, &trie}) {
        std::istringstream flux(*t);
        std::string coup;
        while (flux >> coup) {
            if (coup.rfind("b7b8", 0) == 0)
                (t == &genere ? promotionsGenerees : promotionsTriees).push_back(coup);
        }
    }
    ASSERT_EQ(4u, promotionsGenerees.size());
    EXPECT_EQ(promotionsGenerees, promotionsTriees);  // stable among equals
    EXPECT_EQ(0u, trie.find("e1"));                   // the king's moves first in the list
    EXPECT_EQ(promotionsGenerees.back(), trie.substr(trie.size() - 5));  // searched first

    // One entry, or none, keeps its order.
    ChargerPosition(m, "7k/8/8/8/8/8/8/K7 w - - 0 1");
    GenererCaptures(m.Position);
    EXPECT_EQ(0, m.Position.ListeCoups[m.Position.Ply].NbCoups);
    TrieCoupsQ(m.Chercheur());
    EXPECT_EQ(0, m.Position.ListeCoups[m.Position.Ply].NbCoups);
    ChargerPosition(m, "7k/8/8/8/8/8/1q6/K7 w - - 0 1");
    GenererCoups(m.Position);
    ASSERT_EQ(1, m.Position.ListeCoups[m.Position.Ply].NbCoups);
    TrieCoups(m.Chercheur());
    EXPECT_EQ("a1b2", TexteListe(m.Position));
}

}  // namespace
