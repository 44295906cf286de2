// Coordinate move text: squares to text and back, promotion letters.
#pragma once

#include <string_view>

#include "position/position.h"

// The next blank-separated word of texte from index i on (blanks are spaces and
// tabs), with i moved past it; the empty text when none is left.
inline std::string_view MotSuivant(std::string_view texte, size_t& i) {
    const auto blanc = [](char c) { return c == ' ' || c == '\t'; };
    while (i < texte.size() && blanc(texte[i])) ++i;
    const size_t debut = i;
    while (i < texte.size() && !blanc(texte[i])) ++i;
    return texte.substr(debut, i - debut);
}

// The piece type of a letter, either case (p n b r q k), 0 for any other.
int32_t TypeDeLettre(char c);

// "e4" for 29; "-1" for -1.
TTexteCoup CaseVersTexte(const TPosition& pos, int32_t c);

// A two-character square text to 1..64, anything else to -1.
int32_t TexteVersCase(std::string_view texte);

// "n", "b", "r", "q" for types 2..5; empty for anything else.
std::string_view TextePromotion(int32_t type);

// From-square, to-square and promotion letter: e2e4, e7e8q.
TTexteCoup TexteCoup(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion);

// A move's target square as UCI writes it. Castling is coded in the position as
// RoqueSurTour says (the king onto its rook, or its two-square step); with
// chess960 it is written as the king taking its own rook (e1h1), otherwise as the
// king's end square (e1g1). Every other move is written as it is coded.
int32_t ArriveeUci(const TPosition& pos, int32_t depart, int32_t arrivee, bool chess960);

// TexteCoup with castling in the UCI form above.
TTexteCoup TexteCoupUci(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion,
                        bool chess960);
