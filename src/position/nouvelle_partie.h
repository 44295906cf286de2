// The starting position, and the emptying of the journal and both tables.
#pragma once

#include "position/moteur.h"

// Sets up the starting position with white to move at ply 1, empties the journal,
// DerniereChaineMouvement and both transposition tables.
void NouvellePartie(TSkarvolin& m);

// Steps 1 to 7 of NouvellePartie: the starting position and an empty journal,
// with the transposition tables left as they are.
void PositionInitiale(TSkarvolin& m);

// Empties both transposition tables and the fill count.
void ViderTables(TSkarvolin& m);
