// A snapshot of every field of the engine object that a move may change, for
// the tests and the fuzzers: a move and its take-back must give the same one.
#pragma once

#include <cstring>

#include "position/position.h"

struct TInstantane {
    TPiece Pieces[33];
    int32_t Echiquier[65];
    int32_t NbEcritures[NbPlies + 1];
    uint64_t HistoriqueCles[NbPlies + 1];
    int32_t NbPieces[3];
    int32_t Scalaires[14];
    uint64_t CleHachage;

    static TInstantane De(const TPosition& m);
    bool operator==(const TInstantane& autre) const {
        return std::memcmp(this, &autre, sizeof(*this)) == 0;
    }
};
