// The default mode's engine object: a position, the state of its one searcher
// and its two transposition tables, with the clocks and the moves of the game.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/classic/chercheur.h"
#include "search/classic/limites.h"
#include "search/classic/tables_hachage.h"

struct TSkarvolin {
    TPosition Position;                    // the game's position
    TEtatRecherche Recherche;              // the state of its searches
    TTablesHachage Tables;                 // the two transposition tables
    TTextePartie DerniereChaineMouvement;  // moves applied since the last new game
    int32_t TempsBlanc;                    // clocks of "go", in ms
    int32_t TempsNoir;
    int32_t IncrementBlanc;
    int32_t IncrementNoir;
    int32_t ProfondeurLimite;  // 0 in play; tools and tests may cap the depth of a search

    TChercheur Chercheur() { return TChercheur{Position, Recherche, Tables}; }
    TPendules Pendules() const {
        return TPendules{TempsBlanc, TempsNoir, IncrementBlanc, IncrementNoir};
    }
};

// Creates the engine object with the default mode's tables (3,145,728 slots
// each); no position is set up (that is NouvellePartie).
TSkarvolin* CreerSkarvolin();
void DetruireSkarvolin(TSkarvolin* moteur);

// Sets up the starting position with white to move at ply 1, empties the journal,
// DerniereChaineMouvement and both transposition tables.
void NouvellePartie(TSkarvolin& moteur);
