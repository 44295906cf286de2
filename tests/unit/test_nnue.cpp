// The network evaluation: the accumulators kept move by move (and taken from
// the king buckets' cache) against the ones summed from scratch, every vector
// path against the scalar one, colour and king's mirror symmetry, the network
// files of every format EvalFile reads or refuses, and the modern search with
// the network off being the tapered evaluation's search.
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval/nnue/reseau_nnue.h"
#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coups.h"
#include "position_test.h"
#include "search/modern/chercheur.h"

namespace {

using NnueTest = MoteurTest;

// Castling both ways, en passant at once, promotions with and without capture.
const char* const Departs[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

std::unique_ptr<TReseauNnue> Embarque() {
    std::unique_ptr<TReseauNnue> r(new TReseauNnue);
    EXPECT_EQ("", LireNnue(OctetsNnueEmbarque(), TailleNnueEmbarque(), *r));
    return r;
}

// A network of a layout with random weights in [-ampleur, ampleur].
std::unique_ptr<TReseauNnue> Hasard(int32_t cachees, int32_t seauxRoi, bool miroir,
                                    int32_t ampleur, uint64_t graine) {
    std::unique_ptr<TReseauNnue> r(new TReseauNnue);
    r->Dimensionner(cachees, seauxRoi);
    r->Miroir = miroir;
    EXPECT_TRUE(CarteRoiNnue(seauxRoi, r->CarteRoi));
    std::mt19937_64 alea(graine);
    std::uniform_int_distribution<int32_t> u(-ampleur, ampleur);
    for (int16_t& w : r->Poids) w = static_cast<int16_t>(u(alea));
    for (int16_t& w : r->Biais) w = static_cast<int16_t>(u(alea));
    for (int16_t& w : r->Sortie) w = static_cast<int16_t>(u(alea));
    for (int32_t& b : r->BiaisSortie) b = u(alea);
    return r;
}

// The bytes of a network's file in the third format.
std::vector<uint8_t> OctetsV3(const TReseauNnue& r) {
    std::vector<uint8_t> o(NnueEnteteV3, NnueEnteteV3 + 8);
    const auto mot = [&](uint32_t x) {
        for (int32_t k = 0; k < 4; ++k) o.push_back(static_cast<uint8_t>(x >> (8 * k)));
    };
    const auto poids = [&](const std::vector<int16_t>& v) {
        for (const int16_t w : v) {
            o.push_back(static_cast<uint8_t>(w & 0xff));
            o.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
        }
    };
    mot(static_cast<uint32_t>(r.Cachees));
    mot(static_cast<uint32_t>(r.SeauxRoi));
    mot(r.Miroir ? NnueDrapeauMiroir : 0);
    o.insert(o.end(), r.CarteRoi, r.CarteRoi + 64);
    poids(r.Poids);
    poids(r.Biais);
    poids(r.Sortie);
    for (const int32_t b : r.BiaisSortie) mot(static_cast<uint32_t>(b));
    return o;
}

// Random walks of made and taken-back moves, evaluated as the search does
// (stale entries marked at each move, brought up to date when evaluated):
// every evaluation and every accumulator brought up to date is the one
// summed from scratch, with the network built in and with networks of king
// buckets, mirrored or not, of every hidden size. The walks must have met
// every kind of move, and kings crossing buckets and the mirror's line.
TEST_F(NnueTest, AccumulateursCoupParCoupEgauxAuCalculComplet) {
    std::vector<std::unique_ptr<TReseauNnue>> reseaux;
    reseaux.push_back(Embarque());
    reseaux.push_back(Hasard(512, 8, true, 32767, 1));
    reseaux.push_back(Hasard(768, 4, false, 300, 2));
    reseaux.push_back(Hasard(1024, 2, true, 300, 3));
    reseaux.push_back(Hasard(256, 1, true, 300, 4));
    for (const auto& r : reseaux) {
        std::unique_ptr<TEtatNnue> e(new TEtatNnue{});
        e->Reseau = r.get();
        e->Chemin = TCheminNnue::Scalaire;
        std::mt19937_64 alea(25);
        int32_t prises = 0, promotions = 0, roques = 0, enPassant = 0, evaluations = 0;
        int32_t seaux = 0, miroirs = 0;
        const std::string nom = "network of " + std::to_string(r->Cachees) + " x " +
                                std::to_string(r->SeauxRoi) + (r->Miroir ? " mirrored" : "");
        for (const char* depart : Departs) {
            for (int32_t marche = 0; marche < 20; ++marche) {
                Fen(depart);
                // A new search now and then: the cache kept from the walk before
                // serves the next.
                if (marche % 4 == 0) NouvelleRacineNnue(*e);
                e->Valide[0] = false;
                int32_t ply = 0;
                for (int32_t pas = 0; pas < 300; ++pas) {
                    GenererCoups(*m);
                    const TListeCoups& l = m->ListeCoups[m->Ply];
                    if (ply > 0 && (l.NbCoups == 0 || ply >= 40 || alea() % 3 == 0)) {
                        AnnulerCoup(*m);
                        --ply;
                    } else if (l.NbCoups > 0) {
                        const TEntreeCoup c = l.Coups[1 + alea() % static_cast<uint64_t>(l.NbCoups)];
                        const int32_t de = m->Pieces[c.Piece].Emplacement;
                        const bool pion = m->Pieces[c.Piece].Type == Pion;
                        prises += m->Echiquier[c.Arrivee] != 0;
                        enPassant += pion && c.Arrivee == m->PriseEnPassant;
                        promotions += c.Promotion != AucunePromotion;
                        roques += m->Pieces[c.Piece].Type == Roi && std::abs(c.Arrivee - de) == 2;
                        const TVueNnue vues[2] = {VueNnue(*r, m->Bitboards[m->Ply], 0),
                                                  VueNnue(*r, m->Bitboards[m->Ply], 1)};
                        JouerCoup(*m, de, c.Arrivee, c.Promotion);
                        for (int32_t v = 0; v < 2; ++v) {
                            const TVueNnue apres = VueNnue(*r, m->Bitboards[m->Ply], v);
                            seaux += apres.Seau != vues[v].Seau;
                            miroirs += apres.Miroir != vues[v].Miroir;
                        }
                        ++ply;
                        CoupJoueNnue(*e, ply);
                    } else {
                        break;
                    }
                    if (alea() % 2 == 0) continue;  // some nodes are never evaluated
                    TAccumulateurNnue complet;
                    RafraichirNnue(*r, m->Bitboards[m->Ply], complet);
                    ASSERT_EQ(SortieNnue(*r, complet, m->Trait, SeauNnue(m->Bitboards[m->Ply]),
                                         TCheminNnue::Scalaire),
                              EvaluerNnue(*e, *m, ply))
                        << nom << ", " << depart << " after " << pas << " steps";
                    ASSERT_TRUE(MemesAccumulateursNnue(*r, complet, e->Pile[ply]))
                        << nom << ", " << depart << " after " << pas << " steps";
                    ++evaluations;
                }
            }
        }
        EXPECT_GT(evaluations, 10000) << nom;
        EXPECT_GT(prises, 100) << nom;
        EXPECT_GT(promotions, 10) << nom;
        EXPECT_GT(roques, 10) << nom;
        EXPECT_GT(enPassant, 3) << nom;
        if (r->SeauxRoi > 1) {
            EXPECT_GT(seaux, 200) << nom;
        }
        if (r->Miroir) {
            EXPECT_GT(miroirs, 200) << nom;
        }
    }
}

// Every path this machine runs gives the scalar path's output, bit for bit,
// with the network built in on positions of every kind, and with networks of
// random weights over the whole int16 range (clipped accumulators, products
// that need all 16 bits) of every hidden size and king buckets.
TEST_F(NnueTest, CheminsVectorielsEgauxAuScalaire) {
    const std::vector<TCheminNnue> chemins = {TCheminNnue::Sse2, TCheminNnue::Avx2};
    std::vector<std::unique_ptr<TReseauNnue>> reseaux;
    reseaux.push_back(Embarque());
    for (const int32_t ampleur : {64, 2000, 32767})
        reseaux.push_back(Hasard(256, 1, false, ampleur, 7 + ampleur));
    for (const int32_t cachees : {512, 768, 1024})
        reseaux.push_back(Hasard(cachees, 4, true, 32767, 11 + cachees));
    std::unique_ptr<TAccumulateurNnue> acc(new TAccumulateurNnue);
    TAccumulateurNnue& a = *acc;
    for (size_t essai = 0; essai < reseaux.size(); ++essai) {
        const TReseauNnue& n = *reseaux[essai];
        for (const char* fen : Departs) {
            Fen(fen);
            RafraichirNnue(n, m->Bitboards[m->Ply], a);
            for (int32_t trait : {Blanc, Noir}) {
                for (int32_t seau = 0; seau < NnueSeaux; ++seau) {
                    const int32_t scalaire = SortieNnue(n, a, trait, seau, TCheminNnue::Scalaire);
                    for (TCheminNnue chemin : chemins) {
                        if (!CheminNnueDisponible(chemin)) continue;
                        EXPECT_EQ(scalaire, SortieNnue(n, a, trait, seau, chemin))
                            << fen << " path " << static_cast<int32_t>(chemin) << " network "
                            << essai << " bucket " << seau;
                    }
                }
            }
        }
    }
}

// A position and its colour-flipped mirror: the same score for the side to
// move, with the network built in and with king buckets. With the king's
// mirror, a position and the same with files turned round (a for h) too; the
// network without it tells them apart.
TEST_F(NnueTest, MiroirDesCouleurs) {
    const auto r = Embarque();
    const auto seaux = Hasard(512, 8, false, 300, 5);
    const auto miroir = Hasard(512, 8, true, 300, 5);
    const auto score = [&](const TReseauNnue& n, const char* fen) {
        Fen(fen);
        std::unique_ptr<TAccumulateurNnue> a(new TAccumulateurNnue);
        RafraichirNnue(n, m->Bitboards[m->Ply], *a);
        return SortieNnue(n, *a, m->Trait, SeauNnue(m->Bitboards[m->Ply]), TCheminNnue::Scalaire);
    };
    const std::pair<const char*, const char*> couleurs[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/4p1p1/8/1r3P1K/kp5R/3P4/2P5/8 b - - 0 1"},
    };
    for (const TReseauNnue* n : {r.get(), seaux.get(), miroir.get()})
        for (const auto& [fen, autre] : couleurs)
            EXPECT_EQ(score(*n, fen), score(*n, autre)) << fen;
    // Files turned round: kings on both halves, one king on each side of the line.
    const std::pair<const char*, const char*> colonnes[] = {
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/5p2/4p3/r5PK/k1p3R1/8/1P1P4/8 w - - 0 1"},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w - - 0 8",
         "1kr1qb1r/pppb2pp/2np1n2/4p3/4PP2/2NP1N2/PPP3PP/R1BKQ2R w - - 0 8"},
    };
    for (const auto& [fen, autre] : colonnes) {
        EXPECT_EQ(score(*miroir, fen), score(*miroir, autre)) << fen;
        EXPECT_NE(score(*seaux, fen), score(*seaux, autre)) << fen;
    }
}

std::string Ecrire(const std::string& nom, const std::vector<uint8_t>& octets) {
    const std::string chemin = ::testing::TempDir() + nom;
    std::ofstream f(chemin, std::ios::binary);
    f.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
    return chemin;
}

TDemande Profondeur(int32_t p) {
    TDemande d = DemandeVide();
    d.Go.Profondeur = p;
    return d;
}

// A fixed-depth search from empty tables: its node count.
uint64_t NoeudsDe(TChercheurModerne& c, TPosition& m) {
    ViderChercheurModerne(c);
    return RechercherModerne(c, m, CanalMuet, Profondeur(8)).Bilan.NbNoeudsTotal;
}

// The first format's file of one output: the embedded network's bucket seau.
std::vector<uint8_t> FichierV1(const std::vector<uint8_t>& v2, int32_t seau) {
    const size_t debutSortie = 12 + 2 * (NnueEntrees * NnueCacheesAnciennes + NnueCacheesAnciennes);
    const size_t rang = 2 * 2 * NnueCacheesAnciennes;
    std::vector<uint8_t> v1(NnueEnteteV1, NnueEnteteV1 + 8);
    v1.insert(v1.end(), v2.begin() + 8, v2.begin() + static_cast<std::ptrdiff_t>(debutSortie));
    const auto ligne = v2.begin() + static_cast<std::ptrdiff_t>(debutSortie + seau * rang);
    v1.insert(v1.end(), ligne, ligne + static_cast<std::ptrdiff_t>(rang));
    const auto biais = v2.end() - 4 * (NnueSeaux - seau);
    v1.insert(v1.end(), biais, biais + 4);
    return v1;
}

// EvalFile: a missing file, a wrong header, another hidden size, a truncated
// file and a longer one (of any format), and a third format's file of a layout
// the engine does not run, are refused with what is wrong, and the network in
// use stays; a good file is taken and evaluates (one with its output biases
// moved by a hundred pawns searches another tree, and is a hundred pawns
// above; one of the third format reads back as it was written).
TEST_F(NnueTest, FichiersDeReseau) {
    const std::vector<uint8_t> bon(OctetsNnueEmbarque(),
                                   OctetsNnueEmbarque() + TailleNnueEmbarque());
    ASSERT_EQ(static_cast<size_t>(TailleFichierNnueV2), bon.size());
    std::vector<uint8_t> entete = bon, cachees = bon, court = bon, long_ = bon, decale = bon;
    std::vector<uint8_t> v1 = FichierV1(bon, 3), courtV1 = v1, longV1 = v1;
    ASSERT_EQ(static_cast<size_t>(TailleFichierNnueV1), v1.size());
    entete[0] = 'X';
    cachees[9] = 2;  // 512 hidden neurons
    court.pop_back();
    long_.push_back(0);
    courtV1.pop_back();
    longV1.push_back(0);
    for (int32_t s = 0; s < NnueSeaux; ++s) {
        int32_t biais;
        uint8_t* octets = &decale[decale.size() - 4 * static_cast<size_t>(NnueSeaux - s)];
        std::memcpy(&biais, octets, 4);
        biais += 100 * NnueQA * NnueQB * 100 / NnueEchelle;
        std::memcpy(octets, &biais, 4);
    }
    const auto large = Hasard(512, 4, true, 200, 9);
    const std::vector<uint8_t> v3 = OctetsV3(*large);
    ASSERT_EQ(static_cast<size_t>(TailleFichierNnueV3(512, 4)), v3.size());
    const auto changeV3 = [&](size_t octet, uint8_t valeur) {
        std::vector<uint8_t> o = v3;
        o[octet] = valeur;
        return o;
    };
    std::vector<uint8_t> courtV3 = v3, longV3 = v3, debutV3(v3.begin(), v3.begin() + 40);
    courtV3.pop_back();
    longV3.push_back(0);
    const struct {
        std::string Chemin;
        std::string Erreur;
    } refus[] = {
        {Ecrire("cachees3.nnue", changeV3(8, 1)), "a network of another hidden size"},  // 513
        {Ecrire("zero3.nnue", changeV3(12, 0)), "a network of another number of king buckets"},
        {Ecrire("dixsept3.nnue", changeV3(12, 17)), "a network of another number of king buckets"},
        {Ecrire("drapeaux3.nnue", changeV3(16, 3)), "a network of unknown flags"},
        {Ecrire("carte3.nnue", changeV3(20 + 63, 4)), "a king's map beyond its buckets"},
        {Ecrire("moities3.nnue", changeV3(20 + 7, 1)), "a mirrored king's map whose halves differ"},
        {Ecrire("court3.nnue", courtV3), "the file is truncated"},
        {Ecrire("debut3.nnue", debutV3), "the file is truncated"},
        {Ecrire("long3.nnue", longV3), "the file is too long"},
        {::testing::TempDir() + "absent.nnue", "the file cannot be opened"},
        {Ecrire("entete.nnue", entete), "not a Skarvolin network (wrong header)"},
        {Ecrire("cachees.nnue", cachees), "a network of another hidden size"},
        {Ecrire("court.nnue", court), "the file is truncated"},
        {Ecrire("long.nnue", long_), "the file is too long"},
        {Ecrire("court1.nnue", courtV1), "the file is truncated"},
        {Ecrire("long1.nnue", longV1), "the file is too long"},
    };
    TChercheurModerne* c = CreerChercheurModerne(16);
    FixerNnueModerne(*c, true);
    Fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    const uint64_t avant = NoeudsDe(*c, *m);
    for (const auto& cas : refus) {
        EXPECT_EQ(cas.Erreur, ChargerNnueModerne(*c, cas.Chemin)) << cas.Chemin;
        EXPECT_EQ(avant, NoeudsDe(*c, *m)) << cas.Chemin;
    }
    EXPECT_EQ("", ChargerNnueModerne(*c, Ecrire("decale.nnue", decale)));
    {
        std::unique_ptr<TReseauNnue> r(new TReseauNnue), d(new TReseauNnue);
        ASSERT_EQ("", LireNnue(bon.data(), bon.size(), *r));
        ASSERT_EQ("", LireNnue(decale.data(), decale.size(), *d));
        std::unique_ptr<TAccumulateurNnue> acc(new TAccumulateurNnue);
        TAccumulateurNnue& a = *acc;
        RafraichirNnue(*r, m->Bitboards[m->Ply], a);
        // One centipawn either way: the sum is divided after the bias is added.
        for (int32_t s = 0; s < NnueSeaux; ++s)
            EXPECT_NEAR(SortieNnue(*r, a, Blanc, s, TCheminNnue::Scalaire) + 10000,
                        SortieNnue(*d, a, Blanc, s, TCheminNnue::Scalaire), 1);
        // A file of the first format: its one output in every bucket.
        ASSERT_EQ("", LireNnue(v1.data(), v1.size(), *d));
        for (int32_t s = 0; s < NnueSeaux; ++s)
            EXPECT_EQ(SortieNnue(*r, a, Noir, 3, TCheminNnue::Scalaire),
                      SortieNnue(*d, a, Noir, s, TCheminNnue::Scalaire));
        EXPECT_NE(SortieNnue(*r, a, Noir, 3, TCheminNnue::Scalaire),
                  SortieNnue(*r, a, Noir, 7, TCheminNnue::Scalaire));
        // The third format, read back whole.
        ASSERT_EQ("", ChargerFichierNnue(Ecrire("large.nnue", v3).c_str(), *d));
        EXPECT_EQ(512, d->Cachees);
        EXPECT_EQ(4, d->SeauxRoi);
        EXPECT_TRUE(d->Miroir);
        EXPECT_EQ(0, std::memcmp(large->CarteRoi, d->CarteRoi, 64));
        EXPECT_EQ(large->Poids, d->Poids);
        EXPECT_EQ(large->Biais, d->Biais);
        EXPECT_EQ(large->Sortie, d->Sortie);
        EXPECT_EQ(0, std::memcmp(large->BiaisSortie, d->BiaisSortie, sizeof(d->BiaisSortie)));
    }
    // The third format in the search: another tree, the same on every load.
    EXPECT_EQ("", ChargerNnueModerne(*c, Ecrire("large.nnue", v3)));
    const uint64_t avecLarge = NoeudsDe(*c, *m);
    EXPECT_NE(avant, avecLarge);
    EXPECT_EQ("", ChargerNnueModerne(*c, Ecrire("decale.nnue", decale)));
    EXPECT_EQ("", ChargerNnueModerne(*c, Ecrire("large.nnue", v3)));
    EXPECT_EQ(avecLarge, NoeudsDe(*c, *m));
    EXPECT_NE(avant, NoeudsDe(*c, *m));
    EXPECT_EQ("", ChargerNnueModerne(*c, Ecrire("bon.nnue", bon)));
    EXPECT_EQ(avant, NoeudsDe(*c, *m));
    EXPECT_EQ("", ChargerNnueModerne(*c, NnueEmbarque));
    EXPECT_EQ(avant, NoeudsDe(*c, *m));
    DetruireChercheurModerne(c);
}

// Off, the search is the tapered evaluation's, node for node, even after the
// network was on; on, it is another search.
TEST_F(NnueTest, SansReseauLaRechercheDeLEvaluationEffilee) {
    Fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    TChercheurModerne* neuf = CreerChercheurModerne(16);
    TChercheurModerne* c = CreerChercheurModerne(16);
    EXPECT_FALSE(NnueModerne(*c));
    const uint64_t effilee = NoeudsDe(*neuf, *m);
    FixerNnueModerne(*c, true);
    EXPECT_TRUE(NnueModerne(*c));
    EXPECT_NE(effilee, NoeudsDe(*c, *m));
    FixerNnueModerne(*c, false);
    EXPECT_EQ(effilee, NoeudsDe(*c, *m));
    DetruireChercheurModerne(neuf);
    DetruireChercheurModerne(c);
}

}  // namespace
