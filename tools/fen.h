// Setting up a position from FEN text: a facility of the tools and tests only.
// The engine's own protocol never reads a FEN.
#pragma once

#include <string>
#include <string_view>

#include "position/moteur.h"

// Puts the position of fen on the board with an empty journal at ply 1 (the
// transposition tables are left as they are). Answers false with a message in
// erreur when the text is not a usable FEN; the position is then not usable.
bool ChargerFen(TSkarvolin& m, std::string_view fen, std::string& erreur);

// A position's key computed from scratch from the board, the side and the rights.
uint64_t CleCalculee(const TSkarvolin& m);
