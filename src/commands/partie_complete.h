// The full protocol's game, below its front end: its record, and the set-up
// of a position from the start or a FEN with the moves played since.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/commande.h"
#include "position/position.h"
#include "search/limites.h"

// The full mode's game: the position both searches are handed, the last
// "position" line set up whole (its start and the moves since), the last "go"
// (its clocks and limits), and the depth cap of tools and tests.
struct TPartieComplete {
    TPosition* Position;  // made by CreerPartieComplete; searched in place
    bool PositionValide;  // Ligne holds the last position line set up whole
    TTexte<LongueurLigneMaximale> Ligne;
    TParametresGo Go;          // what the last "go" asked for
    int32_t ProfondeurLimite;  // 0 in play; tools and tests may cap the depth of a search
};

// The game's position made, on the starting position; false without the memory.
bool CreerPartieComplete(TPartieComplete& p);
void DetruirePartieComplete(TPartieComplete& p);
// A new game: the starting position, no position line remembered.
void NouvellePartieComplete(TPartieComplete& p);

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
