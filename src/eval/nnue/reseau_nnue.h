// The network evaluation of the modern search: 768 inputs per side, a hidden
// layer of 256 per side shared by both, the squared clipped ReLU and one
// output of eight, chosen by the number of men on the board, in integers
// (format_nnue.h). Each search thread keeps a stack of accumulators by ply: a
// move made marks the child's entry stale, and an evaluation brings the stale
// entries up to date from the nearest good one by the pieces the moves changed
// (read from the position's bitboards of each ply), so a node never sums its
// board from scratch unless nothing above it was computed. The output is
// computed by the widest vector path the machine has; every path gives the
// same integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "eval/nnue/format_nnue.h"
#include "position/bitboards.h"
#include "position/position.h"

struct TReseauNnue {
    alignas(64) int16_t Poids[NnueEntrees][NnueCachees];  // feature weights
    alignas(64) int16_t Biais[NnueCachees];
    alignas(64) int16_t Sortie[NnueSeaux][2 * NnueCachees];  // the side to move's half first
    int32_t BiaisSortie[NnueSeaux];
};

// The hidden layer before its activation, from white's view and from black's.
struct TAccumulateurNnue {
    alignas(64) int16_t V[2][NnueCachees];
};

enum class TCheminNnue : int32_t { Scalaire = 0, Sse2 = 1, Avx2 = 2 };

// The network in the executable (made by the build from src/eval/nnue/skarvolin.nnue).
const uint8_t* OctetsNnueEmbarque();
size_t TailleNnueEmbarque();

// Reads a network from the bytes of its file. Answers the empty text when r
// holds it; otherwise what is wrong, and r is not touched.
std::string_view LireNnue(const uint8_t* octets, size_t taille, TReseauNnue& r);
// The same from a file; r is not touched unless the whole file reads.
std::string_view ChargerFichierNnue(const char* chemin, TReseauNnue& r);

// The widest path this machine runs, and whether it runs a given one.
TCheminNnue MeilleurCheminNnue();
bool CheminNnueDisponible(TCheminNnue chemin);

// The accumulator of a board (the bitboards of one ply), from scratch.
void RafraichirNnue(const TReseauNnue& r, const TBitboards& b, TAccumulateurNnue& a);
// The accumulator after a move, from the one before it and the bitboards on
// both sides of the move (a null move changes nothing).
void MettreAJourNnue(const TReseauNnue& r, const TBitboards& avant, const TBitboards& apres,
                     const TAccumulateurNnue& de, TAccumulateurNnue& vers);
// The output bucket of a board.
inline int32_t SeauNnue(const TBitboards& b) {
    return SeauNnue(Compte(b.Camp[Blanc] | b.Camp[Noir]));
}
// The output of a bucket in centipawns for the side to move (Blanc or Noir).
int32_t SortieNnue(const TReseauNnue& r, const TAccumulateurNnue& a, int32_t trait, int32_t seau,
                   TCheminNnue chemin);

inline constexpr int32_t PlyMaxNnue = 160;  // search plies of one thread's stack

// One search thread's accumulators, by ply from the root.
struct TEtatNnue {
    const TReseauNnue* Reseau;  // the network in use, null for the tapered evaluation
    TCheminNnue Chemin;
    bool Valide[PlyMaxNnue];
    TAccumulateurNnue Pile[PlyMaxNnue];
};

// A new search from a new root: nothing on the stack is good.
inline void NouvelleRacineNnue(TEtatNnue& e) {
    e.Valide[0] = false;
}
// A move (or a null move) made at ply - 1 of the search: the entry of ply is stale.
inline void CoupJoueNnue(TEtatNnue& e, int32_t ply) {
    if (ply < PlyMaxNnue) e.Valide[ply] = false;
}
// The evaluation of m, reached at search ply ply, for the side to move.
int32_t EvaluerNnue(TEtatNnue& e, const TPosition& m, int32_t ply);
