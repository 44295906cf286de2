// The move generator's legality test (bitboards, pinned pieces, check) against
// the move checker, which tests each move on the board rebuilt from scratch:
// both must accept exactly the same moves, in positions chosen for their pins
// and checks and along random games.
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coups.h"
#include "position/validation.h"
#include "position_test.h"

namespace {

using TCoup = std::tuple<int32_t, int32_t, int32_t>;  // depart, arrivee, promotion

std::set<TCoup> CoupsGeneres(TPosition& m) {
    GenererCoups(m);
    std::set<TCoup> coups;
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        coups.insert({m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion});
    }
    return coups;
}

// Every pair of squares through the checker; an accepted move is taken back.
std::set<TCoup> CoupsAcceptes(TPosition& m) {
    std::set<TCoup> coups;
    for (int32_t de = 1; de <= 64; ++de) {
        const int32_t piece = m.Echiquier[de];
        if (piece == 0 || (piece <= 16) != (m.Trait == Blanc)) continue;
        for (int32_t vers = 1; vers <= 64; ++vers) {
            const bool promeut = m.Pieces[piece].Type == Pion && (vers > 56 || vers < 9);
            for (int32_t p = promeut ? Cavalier : AucunePromotion; p <= (promeut ? Dame : -1);
                 ++p) {
                const int32_t cible = m.Echiquier[vers];
                if (!VerifierCoup(m, de, vers, p).empty()) continue;
                AnnulerCoup(m);
                // The checker lets a king be taken; the generator never lists it.
                if (cible != RoiBlanc && cible != RoiNoir) coups.insert({de, vers, p});
            }
        }
    }
    return coups;
}

::testing::AssertionResult MemesCoups(TPosition& m) {
    const std::set<TCoup> generes = CoupsGeneres(m);
    const std::set<TCoup> acceptes = CoupsAcceptes(m);
    if (generes == acceptes) return ::testing::AssertionSuccess();
    auto echec = ::testing::AssertionFailure();
    for (const TCoup& c : generes)
        if (!acceptes.count(c))
            echec << " generated only: " << std::get<0>(c) << "-" << std::get<1>(c);
    for (const TCoup& c : acceptes)
        if (!generes.count(c))
            echec << " accepted only: " << std::get<0>(c) << "-" << std::get<1>(c);
    return echec;
}

class LegaliteTest : public MoteurTest {};

TEST_F(LegaliteTest, ClouagesEtEchecs) {
    const char* const positions[] = {
        // a bishop pinned on a diagonal, a rook pinned on a file, a knight pinned
        "4k3/8/8/8/b7/8/2R5/3K4 w - - 0 1",
        "k3r3/8/8/8/8/8/4B3/4K3 w - - 0 1",
        "7k/8/8/4q3/8/8/1N6/K7 w - - 0 1",
        // a pinned piece that may move along its line and take the pinner
        "4k3/8/8/8/8/8/4r3/4RK2 w - - 0 1",
        "k7/8/8/8/3q4/8/1Q6/K7 w - - 0 1",
        // check by a knight, by a pawn, double check, check along a ray to step away from
        "4k3/8/8/8/8/5n2/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1",
        "4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/r3K3 w - - 0 1",
        // en passant: legal, uncovering the king along the rank, answering a check
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1",
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
        // castling through, into and out of check; kings side by side is refused
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/4q3/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/Rb2K2R w KQkq - 0 1",
        "8/8/8/8/8/3k4/8/3K4 w - - 0 1",
        // promotions with and without capture, a promotion pinned
        "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1",
        "8/8/8/8/8/4K3/k1p4R/8 b - - 0 1",
        "3k4/P7/8/8/8/8/8/r3K3 w - - 0 1",
        // the reference positions of perft
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : positions) {
        Fen(fen);
        EXPECT_TRUE(MemesCoups(*m)) << fen;
        EXPECT_TRUE(PositionCoherente(*m)) << fen;
    }
}

TEST_F(LegaliteTest, PartiesAleatoires) {
    // Random games from the start and from a busy middlegame, to their end or
    // 150 plies; every position compared, and the board kept consistent.
    std::mt19937 hasard(11);
    for (const char* fen :
         {"", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"}) {
        for (int32_t partie = 0; partie < 6; ++partie) {
            if (*fen == 0)
                Jouer("");
            else
                Fen(fen);
            for (int32_t ply = 0; ply < 150; ++ply) {
                ASSERT_TRUE(MemesCoups(*m)) << "ply " << ply;
                GenererCoups(*m);
                const TListeCoups& liste = m->ListeCoups[m->Ply];
                if (liste.NbCoups == 0) break;
                const TEntreeCoup e = liste.Coups[1 + hasard() % liste.NbCoups];
                JouerCoup(*m, m->Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
                ASSERT_TRUE(PositionCoherente(*m)) << "ply " << ply;
            }
        }
    }
}

TEST_F(LegaliteTest, LesCapturesSontDesCoupsLegaux) {
    // Every capture or promotion of the quiescence list is a legal move, and
    // the test of a square by EchecApres leaves no trace.
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "4k3/8/8/8/b7/8/2R5/3K4 w - - 0 1"}) {
        Fen(fen);
        const std::set<TCoup> legaux = CoupsGeneres(*m);
        GenererCaptures(*m);
        const TListeCoups& liste = m->ListeCoups[m->Ply];
        for (int32_t i = 1; i <= liste.NbCoups; ++i) {
            const TEntreeCoup& e = liste.Coups[i];
            EXPECT_TRUE(legaux.count({m->Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion}))
                << fen << " capture to " << e.Arrivee;
        }
        const TInstantane avant = TInstantane::De(*m);
        const TBitboards bitboards = m->Bitboards[m->Ply];
        const int32_t roi = m->Trait == Blanc ? RoiBlanc : RoiNoir;
        for (int32_t c = 1; c <= 64; ++c)
            EchecApres(*m, m->Trait, roi, m->Pieces[roi].Emplacement, c, AucuneCase);
        EXPECT_TRUE(TInstantane::De(*m) == avant) << fen;
        EXPECT_EQ(std::memcmp(&bitboards, &m->Bitboards[m->Ply], sizeof(bitboards)), 0) << fen;
    }
}

}  // namespace
