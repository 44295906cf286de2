// The network evaluation of the modern search: 768 inputs per side and king
// bucket, the board seen by each side from its own king (the bucket of its
// square, and the files turned round when the network mirrors a king on files
// e to h), a hidden layer of 256 to 1024 per side shared by both, the squared
// clipped ReLU and one output of eight, chosen by the number of men on the
// board, in integers (format_nnue.h). Each search thread keeps a stack of
// accumulators by ply: a move made marks the child's entry stale, and an
// evaluation brings the stale entries up to date from the nearest good one by
// the pieces the moves changed (read from the position's bitboards of each
// ply), so a node never sums its board from scratch unless nothing above it
// was computed. A king move that changes its side's bucket or mirror takes
// that side from the thread's cache of the bucket's accumulator (kept with the
// pieces it was summed for, and brought to the board by their difference). The
// output is computed by the widest vector path the machine has; every path
// gives the same integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "eval/nnue/format_nnue.h"
#include "position/bitboards.h"
#include "position/position.h"

struct TReseauNnue {
    int32_t Cachees = NnueCacheesAnciennes;  // hidden neurons of one side
    int32_t SeauxRoi = 1;                    // king buckets
    bool Miroir = false;                     // a king on files e-h sees the board turned round
    uint8_t CarteRoi[64] = {};               // the king bucket of each own king square
    std::vector<int16_t> Poids;   // feature weights [SeauxRoi * NnueEntrees][Cachees]
    std::vector<int16_t> Biais;   // [Cachees]
    std::vector<int16_t> Sortie;  // [NnueSeaux][2 * Cachees], the side to move's half first
    int32_t BiaisSortie[NnueSeaux] = {};

    const int16_t* Ligne(int32_t f) const {
        return Poids.data() + static_cast<size_t>(f) * Cachees;
    }
    const int16_t* Rang(int32_t seau) const {
        return Sortie.data() + static_cast<size_t>(seau) * 2 * Cachees;
    }
    // A network of zeros of a layout (a network of the third format, when
    // the layout is not that of the first two).
    void Dimensionner(int32_t cachees, int32_t seauxRoi);
};

// The hidden layer before its activation, from white's view and from black's
// (the first Cachees of each).
struct TAccumulateurNnue {
    alignas(64) int16_t V[2][NnueCacheesMax];
};

// One thread's cache of the accumulators by side, king bucket and mirror: each
// with the pieces (by colour and type) it was summed for.
struct TCacheRoiNnue {
    struct TEntree {
        alignas(64) int16_t V[NnueCacheesMax];
        uint64_t Pieces[2][6];
        bool Pret;
    };
    TEntree E[2][NnueSeauxRoiMax][2];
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

// How side v (0 white, 1 black) sees a board.
TVueNnue VueNnue(const TReseauNnue& r, const TBitboards& b, int32_t v);

// The accumulator of a board (the bitboards of one ply), from scratch.
void RafraichirNnue(const TReseauNnue& r, const TBitboards& b, TAccumulateurNnue& a);
// Nothing in the cache is good (a new network, a new search).
void ViderCacheNnue(TCacheRoiNnue& cache);
// The accumulator after a move, from the one before it and the bitboards on
// both sides of the move (a null move changes nothing); a side whose view
// changed is taken from the cache.
void MettreAJourNnue(const TReseauNnue& r, TCacheRoiNnue& cache, const TBitboards& avant,
                     const TBitboards& apres, const TAccumulateurNnue& de,
                     TAccumulateurNnue& vers);
// Whether two accumulators agree on the network's hidden neurons.
bool MemesAccumulateursNnue(const TReseauNnue& r, const TAccumulateurNnue& a,
                            const TAccumulateurNnue& b);
// The output bucket of a board.
inline int32_t SeauNnue(const TBitboards& b) {
    return SeauNnue(Compte(b.Camp[Blanc] | b.Camp[Noir]));
}
// The output of a bucket in centipawns for the side to move (Blanc or Noir).
int32_t SortieNnue(const TReseauNnue& r, const TAccumulateurNnue& a, int32_t trait, int32_t seau,
                   TCheminNnue chemin);

inline constexpr int32_t PlyMaxNnue = 160;  // search plies of one thread's stack

// One search thread's accumulators, by ply from the root, and its cache.
struct TEtatNnue {
    const TReseauNnue* Reseau;  // the network in use, null for the tapered evaluation
    TCheminNnue Chemin;
    bool Valide[PlyMaxNnue];
    TAccumulateurNnue Pile[PlyMaxNnue];
    TCacheRoiNnue Cache;
};

// A new search from a new root (perhaps with another network): nothing on the
// stack or in the cache is good.
inline void NouvelleRacineNnue(TEtatNnue& e) {
    e.Valide[0] = false;
    ViderCacheNnue(e.Cache);
}
// A move (or a null move) made at ply - 1 of the search: the entry of ply is stale.
inline void CoupJoueNnue(TEtatNnue& e, int32_t ply) {
    if (ply < PlyMaxNnue) e.Valide[ply] = false;
}
// The evaluation of m, reached at search ply ply, for the side to move.
int32_t EvaluerNnue(TEtatNnue& e, const TPosition& m, int32_t ply);
