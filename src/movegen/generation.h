// Legal move lists: every move, or the captures and promotions of the quiescence
// search. Both make, test and take back each candidate.
#pragma once

#include "position/moteur.h"

// Fills ListeCoups[Ply] with the legal moves of the side to move, in the fixed order.
void GenererCoups(TSkarvolin& m);

// Fills ListeCoups[Ply] with the legal captures of pieces worth more than a pawn
// and the legal promotions.
void GenererCaptures(TSkarvolin& m);
