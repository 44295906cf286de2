// A searcher: the position it searches, its own state, and the tables it uses.
// Every searcher has its own position and state; nothing of a search lives in
// a global, so two searchers run side by side without sharing by accident.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/classic/limites.h"
#include "search/drapeaux.h"

struct TCanal;
struct TTablesHachage;

// The state of one search, beside its position.
struct TEtatRecherche {
    TTexteCoup TexteLigne[NbPlies + 1];          // [ply] text of the move being searched
    TCoupMemorise CoupsTueurs[NbPlies + 1];      // [ply] last move that cut there
    TCoupMemorise CoupHachage;                   // move of the last matching main-table probe
    TCoupMemorise CoupHachageQ;                  // move of the last quiescence-table probe
    TCoupMemorise LignePrincipale[NbPlies + 1];  // [ply] best line of the last kept iteration
    uint64_t NbNoeuds;                           // nodes entered in the current iteration
    uint64_t NbNoeudsPrecedents;                 // nodes of the finished iterations
    int32_t PlyRacine;                           // Ply at the root of the search
    int32_t ProfondeurIteration;                 // depth of the current iteration
    int32_t ProfondeurSelective;                 // deepest quiescence ply below the root
    int32_t LimiteLignePrincipale;               // last ply at which ordering reads LignePrincipale
    uint32_t TopDepart;                          // tick at the start of the search
    uint32_t TempsAlloue;                        // budget of the search in ms
    uint32_t TopChrono;                          // tick from which the budget counts
    bool RechercheActive;                        // false once the search has been stopped
    TLimites Limites;                            // what the current search may spend
    TLimites LimitesPonderhit;                   // the limits a ponder search turns to on its hit
    THorloge Horloge;                            // the search's tick source
    const TCanal* Canal;                         // where the search reports
    const TDrapeaux* Drapeaux;                   // stop and ponder hit; null: never stopped
    TLigne* LigneQuiescence;                     // line handed on by a quiescence node in check
    TLigne LigneQuiescenceStockage;              // the record LigneQuiescence designates
};

// The three parts a search works on.
struct TChercheur {
    TPosition& Position;
    TEtatRecherche& Etat;
    TTablesHachage& Tables;
};

// A search state ready for its first search: the platform's clock, no limit.
void PreparerEtatRecherche(TEtatRecherche& etat);
