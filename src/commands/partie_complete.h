// The full protocol's game set-up and search limits, below its front end: a
// position from the start or a FEN with the moves played since, and the limits
// of a search from what a "go" line asks for.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/moteur.h"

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
TRefusPosition PoserPosition(TSkarvolin& m, std::string_view fen, std::string_view coups);

// What a "go" line asks for; every field is absent (0, false, -1) unless given.
struct TParametresGo {
    bool TempsDonne[3];                         // [side] its clock was given
    int64_t Temps[3];                           // [side] wtime, btime in ms
    int64_t Increment[3];                       // [side] winc, binc in ms
    int32_t CoupsRestants;                      // movestogo, 0 when absent
    int64_t TempsFixe;                          // movetime in ms, -1 when absent
    int32_t Profondeur;                         // depth, 0 when absent
    uint64_t Noeuds;                            // nodes, 0 when absent
    int32_t Mat;                                // mate in moves, 0 when absent
    bool Infini;                                // infinite
    bool Ponder;                                // ponder
    int32_t NbCoupsRacine;                      // searchmoves given and legal
    TCoupMemorise CoupsRacine[NbCoupsMax + 1];  // [1..NbCoupsRacine]
};

// Whether the search may end by itself: a clock, a fixed time, a depth, a node
// count or a mate was asked for. Without one it runs until it is stopped.
bool AUneLimite(const TParametresGo& p);

// The limits of the search a "go" asks for, pondering aside. With the side to
// move's clock and no movestogo, the budget is the default protocol's (a tenth
// of the clock plus the increment, half the lead, less 300 ms); with movestogo,
// the clock shared over the moves to go (at most 50) plus the increment; then
// less margeCoup (the Move Overhead), and never more than half the clock. A
// fixed time less margeCoup bounds the search too. Sets the clocks of the engine
// object from the line.
TLimites LimitesGo(TSkarvolin& m, const TParametresGo& p, int32_t margeCoup);
