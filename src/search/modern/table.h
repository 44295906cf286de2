// The modern search's transposition table: a run-time object sized in MiB,
// buckets of four entries on one cache line, replacement by depth and age,
// mate scores stored relative to the node, the static evaluation kept too.
//
// An entry is two 64-bit words: the data, and the key folded with the data.
// A reader checks the key against both words, so an entry half written by
// another thread reads as a miss, never as another position's data.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "search/modern/coup.h"

inline constexpr int32_t EntreesParSeau = 4;

// The high half of a 64 x 64-bit product spreads a key over the buckets.
__extension__ typedef unsigned __int128 TProduit128;

// What a probe finds.
struct TSondeModerne {
    bool Trouve;
    TCoupCode Coup;
    int32_t Score;  // relative to the probing node (mates by distance from it)
    int32_t Eval;   // static evaluation of the position
    int32_t Profondeur;
    uint8_t Borne;  // BorneExacte, BorneSuperieure, BorneInferieure, or BorneAucune
};

// A probe's bound when its score is not to be used: a mate farther than the
// fifty-move rule lets the node reach (the move and evaluation still serve).
inline constexpr uint8_t BorneAucune = 3;

struct TEntreeModerne {
    std::atomic<uint64_t> CleMelee;  // key xor data
    std::atomic<uint64_t> Donnees;   // move, score, eval, depth, age and bound
};

struct alignas(64) TSeau {
    TEntreeModerne Entrees[EntreesParSeau];
};
static_assert(sizeof(TSeau) == 64, "a bucket is one cache line");

class TTableModerne {
public:
    TTableModerne() = default;
    ~TTableModerne();
    TTableModerne(const TTableModerne&) = delete;
    TTableModerne& operator=(const TTableModerne&) = delete;

    // Sizes the table to mo MiB (at least one bucket), emptied.
    // A table of mo MiB, empty; false, with the old table kept, when the memory is not there.
    bool Redimensionner(int32_t mo);
    void Vider();
    // Zeroes the k-th of n slices of the table, writing every page: n threads
    // empty a table together, and it is in memory before a search of n threads
    // needs it (first writes to fresh pages are slow when threads compete for them).
    void ViderTranche(size_t k, size_t n);
    void RemettreAge() { Age = 0; }
    // A new search: entries of older searches become the first to go.
    void NouvelleRecherche() { Age = static_cast<uint8_t>((Age + 1) & 63); }

    // The one slot function: the bucket of a key, for probes and prefetches alike.
    TSeau* Seau(uint64_t cle) const {
        const TProduit128 produit =
            static_cast<TProduit128>(cle << 1) * static_cast<TProduit128>(NbSeaux);
        return &Seaux[static_cast<size_t>(produit >> 64)];
    }
    void Prechercher(uint64_t cle) const { __builtin_prefetch(Seau(cle)); }

    // ply: distance of the node from the root, for mate scores; demiCoups: the
    // node's fifty-move count, which a mate read back must leave time for.
    TSondeModerne Sonder(uint64_t cle, int32_t ply, int32_t demiCoups) const;
    void Stocker(uint64_t cle, int32_t ply, TCoupCode coup, int32_t score, int32_t eval,
                 int32_t profondeur, uint8_t borne);

    // Per mille of the first thousand entries written by the current search.
    int32_t Remplissage() const;

private:
    void* Bloc = nullptr;  // what the allocation gave, the buckets aligned inside it
    int32_t Mo = 0;        // its size as asked for
    TSeau* Seaux = nullptr;
    size_t NbSeaux = 0;
    uint8_t Age = 0;
};

// Mate scores to and from the table: stored as distances from the node, read
// back as distances from the root.
int32_t ScoreVersTable(int32_t score, int32_t ply);
int32_t ScoreDeTable(int32_t score, int32_t ply);
// Whether a stored mate (a distance from its node) can come before the
// fifty-move rule ends the game at a node of that count: a mate found where
// the count was lower may not.
bool MatAtteignable(int32_t stocke, int32_t demiCoups);
