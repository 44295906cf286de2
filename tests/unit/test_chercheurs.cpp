// Two searchers side by side: each with its own position, search state and
// tables, searched at the same time in two threads, gives exactly what the same
// two searches give one after the other. Nothing of a search is shared.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "position/fen.h"
#include "search/classic/chercheur.h"
#include "search/classic/reflechir.h"
#include "search/classic/tables_hachage.h"

namespace {

// One searcher with all it owns; small tables, so that they fill and overwrite.
struct TChercheurComplet {
    TPosition* Position = CreerPosition();
    std::unique_ptr<TEtatRecherche> Etat = std::make_unique<TEtatRecherche>();
    TTablesHachage Tables{};

    explicit TChercheurComplet(const char* fen) {
        PreparerEtatRecherche(*Etat);
        EXPECT_TRUE(AllouerTables(Tables, EntreesPourMio(2)));
        ViderTables(Tables);
        EXPECT_EQ("", ChargerFen(*Position, fen));
    }
    ~TChercheurComplet() {
        LibererTables(Tables);
        DetruirePosition(Position);
    }
    TChercheur Chercheur() { return TChercheur{*Position, *Etat, Tables}; }
};

struct TBilan {
    uint64_t Noeuds;
    int32_t Profondeur;
    std::string Ligne;  // squares of the line kept
};

TBilan Chercher(const char* fen, int32_t profondeur) {
    TChercheurComplet c(fen);
    TLimites limites = LimitesSansChrono();
    limites.Profondeur = profondeur;
    const TResultatRecherche r = Rechercher(c.Chercheur(), CanalMuet, limites);
    TBilan bilan{r.Bilan.NbNoeudsTotal, r.Bilan.Profondeur, ""};
    for (int32_t k = 0; k < r.LigneRetenue.Longueur; ++k) {
        bilan.Ligne += std::to_string(r.LigneRetenue.CoupsLigne[k].Depart) + "-" +
                       std::to_string(r.LigneRetenue.CoupsLigne[k].Arrivee) + " ";
    }
    return bilan;
}

TEST(Chercheurs, DeuxRecherchesALaFoisCommeLUneApresLAutre) {
    const char* fenA = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const char* fenB = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const TBilan seulA = Chercher(fenA, 5);
    const TBilan seulB = Chercher(fenB, 4);
    TBilan ensembleA{}, ensembleB{};
    std::thread a([&] { ensembleA = Chercher(fenA, 5); });
    std::thread b([&] { ensembleB = Chercher(fenB, 4); });
    a.join();
    b.join();
    EXPECT_GT(seulA.Noeuds, 10000u);
    EXPECT_NE(seulA.Ligne, seulB.Ligne);
    EXPECT_EQ(seulA.Noeuds, ensembleA.Noeuds);
    EXPECT_EQ(seulA.Ligne, ensembleA.Ligne);
    EXPECT_EQ(seulB.Noeuds, ensembleB.Noeuds);
    EXPECT_EQ(seulB.Ligne, ensembleB.Ligne);
    EXPECT_EQ(5, ensembleA.Profondeur);
    EXPECT_EQ(4, ensembleB.Profondeur);
}

}  // namespace
