// The full protocol's game set-up, below its front end: a position from the
// start or a FEN with the moves played since.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/position.h"

// Why a position was refused: Raison is empty when the position is set up.
struct TRefusPosition {
    std::string_view Raison;  // what is wrong
    std::string_view Jeton;   // the token at fault (a move, or the FEN)
};

// The ply from which a long move list is played on from a FEN of a recent
// position, so that games of any length fit the per-ply arrays.
inline constexpr int32_t PlyRacinement = 400;
// Plies before that position kept for repetitions: the moves since the last
// capture or pawn move, at most this many.
inline constexpr int32_t ReculRacinementMax = 150;

// Sets up the starting position (fen empty) or the FEN, keeping the tables, then
// plays the blank-separated coordinate moves, each checked against the legal
// moves. On a refusal the position is not usable: the caller sets up another.
// With chess960 the FEN reads in Chess960's notations and castling moves are
// the king taking its rook (e1h1).
TRefusPosition PoserPosition(TPosition& pos, std::string_view fen, std::string_view coups,
                             bool chess960 = false);
