// skarvolin-vitesse-eval [DEPTH]: the cost of each evaluation inside a search.
// The same plain search (alpha-beta to a fixed depth, then captures until quiet;
// no table, no pruning) runs from fixed middlegame positions with each
// evaluation in turn: material alone, the classic one and the tapered one. It
// prints nodes, time and nodes per second, and the time of one evaluation call
// over the positions the search visits.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "eval/classic/evaluation.h"
#include "eval/modern/evaluation.h"
#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coups.h"
#include "position/fen.h"

namespace {

// Times three evaluation functions in two passes over the same FEN list. The first pass hands each
// function to a fixed-depth negamax, which ends in a capture search where the function is called.
// The second calls the function directly in a tight loop. A single TPosition, changed in place,
// serves both passes, so each move played must be undone before the next one is tried, and each
// FEN load replaces what the previous run left.
constexpr const char* Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2r3k1/1q3ppp/p2p4/1p1Pp3/4P1n1/1P3N2/P1Q2PPP/2R3K1 b - - 3 24",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 11",
    "8/2p2kp1/1p2p2p/p2nP3/P2P4/1P3N1P/5PP1/6K1 w - - 0 30",
    "6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - - 0 1",
};

using TEval = int32_t (*)(const TPosition&);

// Materiel counts from white's view, while the negamax needs the score of the side to move: a
// balance of 100 gives -100 when black is to move.
int32_t EvalMateriel(const TPosition& pos) {
    return pos.Trait == Blanc ? pos.Materiel : -pos.Materiel;
}
int32_t EvalClassique(const TPosition& pos) {
    return Evaluer(pos);
}

// One instance lasts for a whole evaluation run, so Noeuds adds up over all the positions of the
// list.
struct TRecherche {
    TPosition& M;
    TEval Eval;
    uint64_t Noeuds = 0;
};

int32_t Captures(TRecherche& r, int32_t alpha, int32_t beta) {
    ++r.Noeuds;
    TPosition& pos = r.M;
    const int32_t e = r.Eval(pos);
    if (e >= beta) return e;
    // The static score is a floor: the side to move may decline every capture, so a losing
    // exchange cannot pull the result below it.
    if (e > alpha) alpha = e;
    GenererCaptures(pos);
    // A copy, so the loop does not depend on what deeper calls write into pos.ListeCoups.
    const TListeCoups l = pos.ListeCoups[pos.Ply];
    // Moves are numbered from 1 to NbCoups inclusive; slot 0 is not read.
    for (int32_t i = 1; i <= l.NbCoups; ++i) {
        const TEntreeCoup& c = l.Coups[i];
        JouerCoup(pos, pos.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        // The window is negated and swapped for the opponent: (20, 50) becomes (-50, -20), and a
        // reply of -35 comes back as 35.
        const int32_t v = -Captures(r, -beta, -alpha);
        AnnulerCoup(pos);
        if (v >= beta) return v;
        if (v > alpha) alpha = v;
    }
    return alpha;
}

int32_t AlphaBetaSimple(TRecherche& r, int32_t profondeur, int32_t alpha, int32_t beta) {
    // Handing over before the increment keeps a leaf from being counted twice, since Captures
    // counts it.
    if (profondeur == 0) return Captures(r, alpha, beta);
    ++r.Noeuds;
    TPosition& pos = r.M;
    GenererCoups(pos);
    const TListeCoups l = pos.ListeCoups[pos.Ply];
    // An empty list means mate or stalemate. The mate score stays inside the -32000 to 32000 root
    // window and does not depend on the distance to mate.
    if (l.NbCoups == 0) return RoiEnEchec(pos, pos.Trait) ? -30000 : 0;
    int32_t meilleur = -32000;
    for (int32_t i = 1; i <= l.NbCoups; ++i) {
        const TEntreeCoup& c = l.Coups[i];
        JouerCoup(pos, pos.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        const int32_t v = -AlphaBetaSimple(r, profondeur - 1, -beta, -alpha);
        AnnulerCoup(pos);
        if (v > meilleur) meilleur = v;
        if (v > alpha) alpha = v;
        if (alpha >= beta) break;
    }
    return meilleur;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0, which the range check below turns into the usage message.
    const int32_t profondeur = argc > 1 ? std::atoi(argv[1]) : 4;
    if (profondeur < 1 || profondeur > 8) {
        std::fprintf(stderr, "usage: skarvolin-vitesse-eval [DEPTH 1..8]\n");
        return 2;
    }
    TPosition* pos = CreerPosition();
    const struct {
        const char* Nom;
        TEval Eval;
    } evals[] = {
        {"material", EvalMateriel}, {"classic", EvalClassique}, {"tapered", EvaluerModerne}};
    for (const auto& e : evals) {
        TRecherche r{*pos, e.Eval};
        int64_t somme = 0;
        const auto debut = std::chrono::steady_clock::now();
        for (const char* fen : Positions) {
            ChargerFen(*pos, fen);
            somme += AlphaBetaSimple(r, profondeur, -32000, 32000);
        }
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        std::printf("%-8s depth %d nodes %10llu time %7.3f s nps %10.0f (scores %lld)\n", e.Nom,
                    profondeur, static_cast<unsigned long long>(r.Noeuds), duree.count(),
                    static_cast<double>(r.Noeuds) / duree.count(), static_cast<long long>(somme));
    }
    // One call alone, over the fixed positions, many times.
    for (const auto& e : evals) {
        constexpr int32_t Tours = 200000;
        int64_t somme = 0;
        const auto debut = std::chrono::steady_clock::now();
        for (const char* fen : Positions) {
            ChargerFen(*pos, fen);
            for (int32_t i = 0; i < Tours; ++i) {
                somme += e.Eval(*pos);
                // 3 - Trait swaps the values 1 and 2.
                pos->Trait = 3 - pos->Trait;  // the compiler may not hoist the call
            }
        }
        const std::chrono::duration<double, std::nano> duree =
            std::chrono::steady_clock::now() - debut;
        std::printf("%-8s %6.1f ns a call (sum %lld)\n", e.Nom,
                    duree.count() / (Tours * static_cast<double>(std::size(Positions))),
                    static_cast<long long>(somme));
    }
    DetruirePosition(pos);
    return 0;
}
