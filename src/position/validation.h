// The one door for moves from outside: rule checks with their French messages.
#pragma once

#include <string>

#include "position/position.h"

// Checks the move for the side to move. When it is legal, plays it and answers
// the empty text; otherwise answers the message of the first rule it breaks and
// leaves the position exactly as it was.
std::string VerifierCoup(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion);
