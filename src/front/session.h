// One run of the default protocol: its console channel, the engine object, and
// what the protocol remembers from one line to the next. main creates it once.
// (The full protocol's session is front/session_complete.h.)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "commands/commande.h"
#include "front/console.h"
#include "front/rapports_exacts.h"
#include "search/canal.h"
#include "search/classic/moteur.h"

struct TSession {
    TSkarvolin* Moteur;
    TConsole Console;
    TCanal Canal;                            // what commands and the search write through
    char Minuscules[LongueurLigneMaximale];  // the lower-cased line being interpreted
    TRedacteurExact Redacteur;               // the default protocol's report writer
};

// Zero-filled, with the engine object and its starting position; the channel
// writes to the console in the default protocol's way (see CanalExact).
TSession* CreerSession();
void DetruireSession(TSession* s);
// The same on a record the caller allocated zero-filled: Ouvrir sets it up,
// Fermer frees what Ouvrir made.
void OuvrirSession(TSession& s);
void FermerSession(TSession& s);

// A zero-filled T (a session), opened. Zeroed pages are not touched until
// used: the large buffers cost nothing until then.
template <class T>
T* CreerSessionVierge() {
    void* bloc = std::calloc(1, sizeof(T));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* s = static_cast<T*>(bloc);  // plain records: zero is valid
    try {
        OuvrirSession(*s);
    } catch (...) {
        std::free(bloc);
        throw;
    }
    return s;
}

// The default protocol's channel on the session's console: lines to standard
// output, the search's reports in the default format.
TCanal CanalExact(TSession& s);
