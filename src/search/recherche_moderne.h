// The modern search: principal variation search with a table of its own,
// pruning, reductions and a move order learnt during the search, and a time
// module with a soft and a hard bound. The classic search (recherche.h) is
// left as it is; this one shares only the position and its move generator.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/position.h"
#include "search/canal.h"
#include "search/chercheur.h"
#include "search/reflechir.h"
#include "search/table_moderne.h"

inline constexpr int32_t PlyMaxModerne = 128;  // plies below the root a line may reach
inline constexpr int32_t ProfondeurMaxModerne = 100;
inline constexpr int32_t FilsMaxModerne = 256;  // threads of one search

// What a search is asked for, as a "go" line gives it. Clocks are those of the
// side to move; every field is absent (false, 0, -1) unless given.
struct TDemandeModerne {
    bool Horloge;               // a clock is given
    int64_t Temps;              // its time in ms
    int64_t Increment;          // its increment in ms
    int32_t CoupsRestants;      // moves to the next time control, 0 when absent
    int64_t TempsFixe;          // movetime in ms, -1 when absent
    int32_t Profondeur;         // last iteration, 0 when absent
    uint64_t Noeuds;            // node budget, 0 when absent
    int32_t Mat;                // mate in so many moves, 0 when absent
    bool Infini;                // until stopped (infinite, or no limit at all)
    bool Ponder;                // a ponder search: no clock until the ponder hit
    const TDrapeaux* Drapeaux;  // stop and ponder hit, set by the front end; may be null
    int32_t Marge;              // Move Overhead in ms
    int32_t NbLignes;           // MultiPV: the best so many root moves, each its line; 0 as 1
    int32_t NbCoupsRacine;      // searchmoves, 0 for all
    TCoupMemorise CoupsRacine[NbCoupsMax + 1];
};

// The two bounds of a clock: past Doux no iteration starts, at Dur the search
// stops. -1 for none.
struct TBudgetModerne {
    int64_t Doux;
    int64_t Dur;
};
TBudgetModerne BudgetModerne(const TDemandeModerne& d);

struct TChercheurModerne;

// Created once, with its table of mo MiB; everything the search needs lives in it.
TChercheurModerne* CreerChercheurModerne(int32_t mo);
void DetruireChercheurModerne(TChercheurModerne* c);
// A table of mo MiB; false, with the old table kept, when the memory is not there.
bool RedimensionnerChercheurModerne(TChercheurModerne& c, int32_t mo);
// A new game: the table, the histories and the killers emptied.
void ViderChercheurModerne(TChercheurModerne& c);
// The threads that search (1..FilsMaxModerne): the helpers' threads start here
// and make their own states, without holding the caller; a search that starts
// before one is ready has it join once it is. They wait between searches. Not
// during a search.
void FixerFilsModerne(TChercheurModerne& c, int32_t fils);
int32_t FilsModerne(const TChercheurModerne& c);
// Waits until every helper has made its state (or found no memory for it).
void AttendreAidesFaits(TChercheurModerne& c);

// Searches the position and answers what it found, with the kept line's score
// and depth; the position is as before. The reports go through canal, from the
// calling thread only. With helpers (lazy SMP: one shared table, each helper
// on its own copy of the position), nodes count every thread, and the line
// played is the main thread's unless a helper finished a deeper iteration.
// One thread is the same search, node for node, as with no helper at all.
// The answer does not wait for the helpers to stop: the next call on c does,
// so the request's flags (Drapeaux) must live until then.
TResultatRecherche RechercherModerne(TChercheurModerne& c, TPosition& m, const TCanal& canal,
                                     const TDemandeModerne& demande);

// The draws the search sees: the fifty-move rule, a position seen before since
// the last capture or pawn move (once is enough inside the tree), and material
// that cannot mate (bare kings, or one knight or bishop).
bool EstNulleModerne(const TPosition& m);

// The network evaluation. Off, the search evaluates with the tapered
// evaluation. A change empties the table. Not during a search.
inline constexpr std::string_view NnueEmbarque = "<embedded>";  // the network built in
// Whether the full mode's modern search starts with the network (Use NNUE's
// default, and what skarvolin-bench --modern measures); a searcher made by
// CreerChercheurModerne starts without it.
inline constexpr bool NnueParDefaut = true;
void FixerNnueModerne(TChercheurModerne& c, bool oui);
bool NnueModerne(const TChercheurModerne& c);
// Loads the network of a file (or NnueEmbarque) in place of the one held;
// answers the empty text, or what is wrong with the file and the network is kept.
std::string_view ChargerNnueModerne(TChercheurModerne& c, std::string_view chemin);

// The score of the last search's move, for the tools.
int32_t ScoreModerne(const TChercheurModerne& c);
