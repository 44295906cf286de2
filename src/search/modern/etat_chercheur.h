// The modern search's searcher: the shared table, the tuned numbers, the main
// thread's state and the helpers, with what starts and ends them. Only the
// searcher's own file (chercheur.cpp) reads it; the rest of the engine sees
// search/modern/chercheur.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "eval/nnue/reseau_nnue.h"
#include "position/position.h"
#include "search/modern/demande.h"
#include "search/modern/fil.h"
#include "search/modern/parametres.h"
#include "search/modern/table.h"

// A helper thread: its own position and state, both made on the thread itself
// (null when the memory was not there: the helper then only counts itself out).
struct TAideModerne {
    TFilModerne* Fil;
    TPosition* Position;
    std::thread Thread;
};

// The modern search: the shared table, the main thread's state, the helpers
// (made when the thread count is set, waiting between searches).
struct TChercheurModerne {
    TTableModerne Table;
    int8_t Reductions[64][64];  // [depth][move number] late-move reduction, shared by the threads
    moderne::TParametres Parametres;  // the tuned numbers every thread copies
    TPartageModerne Partage;
    TFilModerne* Principal;
    TAideModerne* Aides;
    // The helpers' states as each is ready, null before: a search does not wait for them.
    std::atomic<TFilModerne*>* FilsAides;
    int32_t NbAides;

    // The helpers' start and end: a new search number wakes them; each counts
    // itself out when it has stopped.
    std::mutex Verrou;
    std::condition_variable Reveil;
    std::condition_variable FinAides;
    uint64_t Generation;
    int32_t AidesActifs;
    int32_t AidesFaits;  // helpers whose state is made (or could not be)
    bool Fermeture;
    TPosition* RacineAides;        // the root, copied for the helpers to copy in their turn
    TDemande DemandeAides;  // the request, kept for helpers that outlive the call
    int32_t ProfondeurMaxAides;
    int32_t ScoreDernier;  // the score of the last search's move
    // The network evaluation: the network loaded, and whether it evaluates.
    std::unique_ptr<TReseauNnue> Reseau;
    const TReseauNnue* ReseauEnUsage = nullptr;  // Reseau when on, null when off
};
