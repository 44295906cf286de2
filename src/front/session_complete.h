// The full protocol's session: the session and what the protocol remembers
// from one line to the next (its options, its last position and "go", its
// search thread and the modern search).
#pragma once

#include <cstdint>

#include "front/session.h"
#include "search/limites.h"

// The full protocol's searches, which run in a thread of their own while the
// session goes on reading lines (front/uci_complet.cpp).
struct TRechercheUci;
struct TChercheurModerne;

// What the full protocol remembers between lines.
struct TEtatUci {
    // Options (the table of front/options_completes.cpp).
    int32_t HashMo;           // MiB of both tables together
    int32_t MargeCoup;        // Move Overhead, ms kept back from every budget
    bool PonderOption;        // Ponder: the interface may ask for ponder searches
    bool RechercheClassique;  // Search: Classic, the default mode's search; false for Modern
    int32_t Fils;             // Threads: threads of the modern search
    int32_t MultiPv;          // MultiPV: lines of the modern search
    bool LimiterForce;        // UCI_LimitStrength: play at the level of UCI_Elo
    int32_t Elo;              // UCI_Elo
    int32_t Skill;            // Skill Level, 20 for full strength
    bool MontrerChances;      // UCI_ShowWDL: win/draw/loss chances after every score
    bool Chess960;            // UCI_Chess960: Chess960 FENs read, castling as the king taking
                              // its rook (e1h1) in and out
    uint64_t Graine;          // the levels' seed, drawn anew by every "ucinewgame"

    // The last position set up whole: a refused one puts it back.
    bool PositionValide;
    TTexte<LongueurLigneMaximale> Position;

    TParametresGo Go;            // what the last "go" asked for
    TRechercheUci* Recherche;    // the search thread's side; made by PreparerUci
    TChercheurModerne* Moderne;  // the modern search\'s state and table; made by PreparerUci
};

// A session of the full protocol: the session and the protocol's own state.
struct TSessionComplete : TSession {
    TEtatUci Uci;
};
