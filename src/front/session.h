// One run of the engine: its console channel, the engine object, and what each
// protocol remembers from one line to the next. main creates it once.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/commande.h"
#include "commands/partie_complete.h"
#include "front/console.h"
#include "position/moteur.h"
#include "search/canal.h"

struct TChercheurModerne;

// Where the full protocol reads the lines that come during a search: the
// console channel when Lire is null; a fuzzer gives its own.
struct TSourceLignes {
    void* Contexte;
    // 1 with the next line in ligne, 0 when none is waiting, EntreeTerminee once
    // the input has ended.
    int32_t (*Lire)(void* contexte, std::string_view& ligne);
};

// What the full protocol remembers between lines, and during a search.
struct TEtatUci {
    // Options.
    int32_t HashMo;                // MiB of both tables together
    int32_t MargeCoup;             // Move Overhead, ms kept back from every budget
    bool PonderOption;             // Ponder: the interface may ask for ponder searches
    bool RechercheClassique;       // Search: Classic; false (the default) for Modern
    TChercheurModerne* Chercheur;  // the modern search's state, made with the full protocol

    // The search running now.
    bool Attendre;               // bestmove waits for "stop" (infinite, or a ponder before its hit)
    bool Ponder;                 // a ponder search whose "ponderhit" has not come
    bool Arret;                  // "stop" (or "quit", or a line that needs the search ended) came
    bool Quitter;                // "quit" came, or the input ended
    TLimites LimitesPonderhit;   // what a ponder search turns into on "ponderhit"
    uint32_t DernierPeriodique;  // time of the last periodic report, ms since the start
    TTexteCoup DernierMeilleur;  // first move of the last line reported

    // A command line that came during a search, run once the search has answered.
    bool LigneEnAttente;
    TTexte<LongueurLigneMaximale> Attente;

    // The last position set up whole: a refused one puts it back.
    bool PositionValide;
    TTexte<LongueurLigneMaximale> Position;

    TParametresGo Go;  // what the last "go" asked for

    TSourceLignes Source;  // lines during a search
};

struct TSession {
    TSkarvolin* Moteur;
    TConsole Console;
    TCanal Canal;                            // what commands and the search write through
    char Minuscules[LongueurLigneMaximale];  // the lower-cased line being interpreted
    TEtatUci Uci;
};

// Zero-filled, with the engine object and its starting position; the channel
// writes to the console in the default protocol's way (see CanalExact).
TSession* CreerSession();
void DetruireSession(TSession* s);

// The default protocol's channel on the session's console: lines to standard
// output, the search's reports in the default format, never a stop.
TCanal CanalExact(TSession& s);
