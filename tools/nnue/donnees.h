// The training data of the network: one 32-byte record per position, written
// by skarvolin-parties --bin 1 and read by skarvolin-entraineur. The file is a
// plain sequence of records, so runs append to it and a reader takes any prefix.
#pragma once

#include <cstdint>
#include <cstring>

#include "position/bitboards.h"
#include "position/position.h"

// Square numbers are the engine's less one (a1 = 0, h8 = 63); a piece's code
// is its colour (0 white, 1 black) times 6 plus its type less one.
struct TEnregistrementNnue {
    uint64_t Occupees;   // squares with a piece
    uint8_t Pieces[16];  // a code per nibble, in the order of Occupees' bits, low nibble first
    int16_t Score;       // the search's score, side to move's view, centipawns
    int8_t Resultat;     // the game's result for white: 0 lost, 1 drawn, 2 won
    uint8_t Trait;       // 0 white to move, 1 black
    uint32_t Partie;     // the game's number (the held-out split is by game)
};
static_assert(sizeof(TEnregistrementNnue) == 32);

inline TEnregistrementNnue EnregistrementDe(const TPosition& m, int32_t score, int32_t resultat,
                                            uint32_t partie) {
    TEnregistrementNnue e{};
    const TBitboards& b = m.Bitboards[m.Ply];
    e.Occupees = b.Camp[Blanc] | b.Camp[Noir];
    int32_t n = 0;
    for (uint64_t o = e.Occupees; o != 0; o &= o - 1) {
        const int32_t c = __builtin_ctzll(o);
        const uint64_t bit = uint64_t{1} << c;
        int32_t type = 1;
        while ((b.Types[type] & bit) == 0) ++type;
        const int32_t code = ((b.Camp[Noir] & bit) != 0 ? 6 : 0) + type - 1;
        e.Pieces[n / 2] |= static_cast<uint8_t>(code << (4 * (n % 2)));
        ++n;
    }
    e.Score = static_cast<int16_t>(score);
    e.Resultat = static_cast<int8_t>(resultat);
    e.Trait = m.Trait == Blanc ? 0 : 1;
    e.Partie = partie;
    return e;
}
