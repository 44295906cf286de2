// Counting the legal-move tree: the perft tool and the perft tests share it.
#pragma once

#include <cstdint>
#include <string>

#include "position/position.h"

// The leaves of the legal-move tree of the given depth (at least 1), built only
// from GenererCoups, JouerCoup and AnnulerCoup; the position is as before afterwards.
uint64_t Perft(TPosition& pos, int32_t profondeur);

// One line per root move: its coordinate text, a blank and its count.
std::string Division(TPosition& pos, int32_t profondeur);
