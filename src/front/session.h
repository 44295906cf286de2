// One run of the engine: its console channel, the engine object, and what each
// protocol remembers from one line to the next. main creates it once.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/commande.h"
#include "front/console.h"
#include "front/rapports_exacts.h"
#include "search/canal.h"
#include "search/limites.h"
#include "search/classic/moteur.h"

// The full protocol's searches, which run in a thread of their own while the
// session goes on reading lines (front/uci_complet.cpp).
struct TRechercheUci;
struct TChercheurModerne;

// What the full protocol remembers between lines.
struct TEtatUci {
    // Options (the table of front/options_uci.cpp).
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
    uint64_t Graine;          // the levels' seed, drawn anew by every "ucinewgame"

    // The last position set up whole: a refused one puts it back.
    bool PositionValide;
    TTexte<LongueurLigneMaximale> Position;

    TParametresGo Go;            // what the last "go" asked for
    TRechercheUci* Recherche;    // the search thread's side; made by PreparerUci
    TChercheurModerne* Moderne;  // the modern search\'s state and table; made by PreparerUci
};

struct TSession {
    TSkarvolin* Moteur;
    TConsole Console;
    TCanal Canal;                            // what commands and the search write through
    char Minuscules[LongueurLigneMaximale];  // the lower-cased line being interpreted
    TRedacteurExact Redacteur;               // the default protocol's report writer
    TEtatUci Uci;
};

// Zero-filled, with the engine object and its starting position; the channel
// writes to the console in the default protocol's way (see CanalExact).
TSession* CreerSession();
void DetruireSession(TSession* s);

// The default protocol's channel on the session's console: lines to standard
// output, the search's reports in the default format.
TCanal CanalExact(TSession& s);
