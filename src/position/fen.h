// Setting up a position from FEN text, for the full protocol mode, the tools and
// the tests. The default protocol never reads a FEN.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/position.h"

// Puts the position of fen on the board with an empty journal at ply 1 and no
// remembered moves (the transposition tables are left as they are). The text has
// two to six fields: placement and side are needed; castling rights, en passant
// square, half-move clock and move number default to "-", "-", 0 and 1. A
// castling right is kept only while its king and rook stand on their starting
// squares (e1/e8 and a1/h1/a8/h8).
//
// With chess960 the castling field reads as Shredder-FEN (HAha) or X-FEN (KQkq
// for the outermost rook on the side, a file letter for an inner rook), and a
// position whose rights are not the standard ones has RoqueSurTour set. A
// standard position reads the same either way.
//
// Answers the empty text when the position is set up. Otherwise answers what is
// wrong; the board was either not touched (a text that does not read as a FEN) or
// holds a position that is not usable (the side not to move in check): the caller
// sets up a position of its own before searching.
std::string_view ChargerFen(TPosition& pos, std::string_view fen, bool chess960 = false);

// A position's key computed from scratch from the board, the side and the rights.
uint64_t CleCalculee(const TPosition& pos);

// The FEN of the position: placement, side, castling rights, en passant square,
// half-move clock and move number (counted from NumeroCoupDepart).
using TTexteFen = TTexte<100>;
TTexteFen EcrireFen(const TPosition& pos);
