// Coordinate move text: squares to text and back, promotion letters.
#pragma once

#include <string_view>

#include "position/moteur.h"

// "e4" for 29; "-1" for -1.
TTexteCoup CaseVersTexte(const TSkarvolin& m, int32_t c);

// A two-character square text to 1..64, anything else to -1.
int32_t TexteVersCase(std::string_view texte);

// "n", "b", "r", "q" for types 2..5; empty for anything else.
std::string_view TextePromotion(int32_t type);

// From-square, to-square and promotion letter: e2e4, e7e8q.
TTexteCoup TexteCoup(const TSkarvolin& m, int32_t depart, int32_t arrivee, int32_t promotion);
