// The bench: a fixed set of positions, reached by real openings and
// middlegames, searched to a fixed depth with the clock off. The node count is
// the search's signature; the tools and the "bench" argument print it.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/modern/chercheur.h"

// The positions, each as the moves that reach it from the start ("" is the start).
inline constexpr const char* PositionsBench[] = {
    "",
    // Ruy Lopez, closed
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8",
    // Sicilian, Najdorf with 6.Be3 e5
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6",
    // Queen's Gambit Declined, orthodox
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7",
    // King's Indian, classical
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 f1e2 e7e5 e1g1 b8c6 d4d5 c6e7",
    // French, Winawer
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5 a2a3 b4c3 b2c3 g8e7",
    // Caro-Kann, classical
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6 h2h4 h7h6 g1f3 b8d7",
    // Giuoco Piano, Moeller lines
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d4 e5d4 c3d4 c5b4 c1d2 b4d2 b1d2 d7d5",
    // English, four knights
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5 c4d5 f6d5 f1g2 d5b6 e1g1 f8e7",
    // Slav, main line
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4 a2a4 c8f5 e2e3 e7e6 f1c4 f8b4 e1g1 e8g8 d1e2",
    // Sicilian Dragon, Yugoslav attack
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6 c1e3 f8g7 f2f3 e8g8 d1d2 b8c6 f1c4 "
    "c8d7 e1c1",
    // Morphy's opera game, before the combination
    "e2e4 e7e5 g1f3 d7d6 d2d4 c8g4 d4e5 g4f3 d1f3 d6e5 f1c4 g8f6 f3b3 d8e7 b1c3 c7c6 c1g5 "
    "b7b5 c3b5 c6b5 c4b5 b8d7 e1c1",
};
inline constexpr int32_t NbPositionsBench =
    static_cast<int32_t>(sizeof(PositionsBench) / sizeof(PositionsBench[0]));

inline constexpr int32_t ProfondeurBenchModerne = 13;  // the modern search's default depth
inline constexpr int32_t TableBenchModerneMo = 16;     // its table, MiB

// One position of the modern bench, as searched.
struct TBenchPosition {
    int32_t Numero;  // 1..NbPositionsBench
    int32_t Profondeur;
    uint64_t Noeuds;
    double Millisecondes;
    int32_t Score;
    TTexteCoup Coup;
};

// The modern search over the positions, each from a fresh state on one thread,
// to the given depth, with the network evaluation on or off (the full mode's
// default when not said); chaque (may be null) is called after each position.
// False, with erreur set to the number of the position, when one of them is
// not legal.
struct TBenchTotal {
    uint64_t Noeuds;
    double Millisecondes;
};
using TRappelBench = void (*)(void* contexte, const TBenchPosition& p);
bool BenchModerne(int32_t profondeur, TRappelBench chaque, void* contexte, TBenchTotal& total,
                  int32_t& erreur, bool nnue = NnueParDefaut);
