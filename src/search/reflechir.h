// Iterative deepening within the limits of a search: the entry point of the search.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/canal.h"
#include "search/chercheur.h"
#include "search/limites.h"
#include "search/moteur.h"

// What a search did, for the tools: nodes of every iteration and the last depth.
struct TBilanRecherche {
    uint64_t NbNoeudsTotal;  // nodes of all iterations together
    int32_t Profondeur;      // depth of the last iteration started
};

// What a search found, before anything is played.
struct TResultatRecherche {
    bool Trouve;              // false: no position, a game too long to search, or no legal move
    TCoupLigne Coup;          // the move of the last kept iteration
    TLigne LigneRetenue;      // the line that move begins, as far as it was searched
    TLigne LigneInterrompue;  // an iteration stopped midway: its best line so far, else empty
    TBilanRecherche Bilan;
    int32_t Score;            // the score of LigneRetenue, for the side to move
    int32_t ProfondeurLigne;  // the depth of the iteration that found LigneRetenue
    int32_t SelectiveLigne;   // the deepest ply that iteration reached
    uint8_t BorneLigne;  // BorneExacte; a bound when Score is a stopped iteration's best so far
};

// Searches the searcher's position within the limits, reporting through canal
// and stopped by drapeaux (null: only by the limits), and answers what it found;
// the position is as before.
TResultatRecherche Rechercher(const TChercheur& ch, const TCanal& canal, const TLimites& limites,
                              const TDrapeaux* drapeaux = nullptr);

// The limits with the engine object's depth cap (tools and tests) as one more
// depth limit.
TLimites LimitesPlafonnees(const TSkarvolin& m, const TLimites& limites);

// The default mode's search: Rechercher on the engine object, with its depth
// cap, then plays the move found and answers its text. Answers the empty text,
// and plays nothing, when the search found nothing to play.
TTexteCoup Reflechir(TSkarvolin& m, const TCanal& canal, const TLimites& limites,
                     TBilanRecherche* bilan = nullptr);
