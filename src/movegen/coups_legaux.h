// Moves from outside checked against the legal move list: the full protocol's
// move lists, the lines it shows, and the tools' and tests' replays.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/position.h"

// The legal move of the position that the coordinate text names: two squares,
// and the promotion letter (q, r, b, n, either case) that a promotion needs and
// any other move must not have. False when the text names no legal move.
// ListeCoups[Ply] is regenerated. Castling is read in the UCI form of the
// notation (chess960: e1h1, the king taking its rook; otherwise e1g1), and the
// move comes back as the position codes it.
bool CoupLegalDuTexte(TPosition& pos, std::string_view texte, TCoupLigne& coup,
                      bool chess960 = false);

// Plays the blank-separated coordinate moves, each checked against the legal
// moves. Answers the empty text when all of them were played; otherwise the text
// of the first move that is not legal (or cannot be played: the game too long),
// with the moves before it played.
std::string_view JouerCoupsTexte(TPosition& pos, std::string_view coups, bool chess960 = false);

// The legal beginning of a search line from the current position: the line's
// moves as long as each is legal where it stands, checked against lists
// generated at each ply. The position is as before; its lists from the current
// ply on are overwritten, so a search's report checks its line on a copy.
void LigneLegale(TPosition& pos, const TLigne& ligne, TLigne& legale);
