// The full protocol's session: its console and channel, its game, its two
// searches, and what the protocol remembers from one line to the next (its
// options and its search thread). It holds no default-mode engine object: the
// game is its own record, and each search is handed the game's position.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "commands/partie_complete.h"
#include "front/console.h"
#include "front/rapports_complets.h"
#include "search/canal.h"
#include "search/drapeaux.h"

struct TChercheurClassique;
struct TChercheurModerne;

// The search thread's side of the session: the search of a "go" runs in a
// thread of its own while the session goes on reading lines (front/go_complet.cpp).
struct TRechercheUci {
    std::mutex Ecriture;        // one line at a time on standard output
    std::thread Fil;            // the search of the last "go"
    std::atomic<bool> EnCours;  // its bestmove has not been written yet
    std::atomic<bool> Quitter;  // "quit" came, or the input ended: no bestmove
    TDrapeaux Drapeaux;         // stop and ponder hit, read by the search
    TRedacteurUci Redacteur;    // the report writer, with its copy of the root position
};

// What the full protocol remembers between lines: its options (the table of
// front/options_completes.cpp) and its search thread.
struct TEtatUci {
    int32_t HashMo;           // MiB of the table of the search in use
    int32_t MargeCoup;        // Move Overhead, ms kept back from every budget
    bool PonderOption;        // Ponder: the interface may ask for ponder searches
    bool RechercheClassique;  // Search: Classic, the default mode's search; false for Modern
    int32_t Fils;             // Threads: threads of the modern search
    int32_t MultiPv;          // MultiPV: lines of the modern search
    bool LimiterForce;        // UCI_LimitStrength: play at the level of UCI_Elo
    int32_t Elo;              // UCI_Elo
    int32_t Skill;            // Skill Level, 20 for full strength
    bool TempsHumain;         // Human-like Time: a level on the clock moves when a person would
    bool MontrerChances;      // UCI_ShowWDL: win/draw/loss chances after every score
    bool Chess960;            // UCI_Chess960: Chess960 FENs read, castling as the king taking
                              // its rook (e1h1) in and out
    uint64_t Graine;          // the levels' seed, drawn anew by every "ucinewgame"

    TRechercheUci* Recherche;  // the search thread's side; made by PreparerUci
};

// A session of the full protocol.
struct TSessionComplete {
    TConsole Console;
    TCanal Canal;                    // what the commands and the searches write through
    TPartieComplete Partie;          // the game
    TChercheurClassique* Classique;  // Search Classic: its state and tables
    TChercheurModerne* Moderne;      // Search Modern: its threads and table; made by PreparerUci
    TEtatUci Uci;
};
