// The modern search, as the rest of the engine sees it: the searcher and its
// threads (lazy SMP), made once and searched many times. Principal variation
// search with a table of its own, pruning, reductions and a move order learnt
// during the search, and a time module with a soft and a hard bound. It shares
// with the classic search only the position, the move generator and the
// search's shared records (search/*.h); the parts are the files of this folder.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/position.h"
#include "search/canal.h"
#include "search/drapeaux.h"
#include "search/modern/demande.h"
#include "search/modern/parametres.h"
#include "search/resultat.h"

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
TResultatRecherche RechercherModerne(TChercheurModerne& c, TPosition& pos, const TCanal& canal,
                                     const TDemande& demande);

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

// The tuned numbers of the search; every thread takes them at a search's start.
const moderne::TParametres& ParametresModerne(const TChercheurModerne& c);
#ifdef SKARVOLIN_REGLAGE
// The tuning build: number k of DescriptionsParametres set to n (hundredths for
// a factor), kept within its bounds. Not during a search.
void FixerParametreModerne(TChercheurModerne& c, int32_t k, int64_t n);
#endif

// The score of the last search's move, for the tools.
int32_t ScoreModerne(const TChercheurModerne& c);
