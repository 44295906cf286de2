// The rules check of skarvolin-web: every position the page sends is set up and
// every move played here, with the engine's own rules, before a line of it
// reaches an engine.
#pragma once

#include <string>
#include <vector>

// The longest game accepted from a position, in plies.
int MaximumCoupsPartie();

// Empty when fen (or the starting position when fen is empty) is a usable
// position and every move of coups (coordinate notation: e2e4, e7e8q) is legal
// in turn; otherwise a message for the page naming the first fault. With
// chess960 the FEN and the moves read as the engine reads them under
// UCI_Chess960 (Shredder-FEN or X-FEN, castling as e1h1). Thread-safe.
std::string VerifierPartie(const std::string& fen, const std::vector<std::string>& coups,
                           bool chess960 = false);
