// The classic search's time: its limits record, the clocks, the budget
// formulas and the rule that ends its iterations, and the limits it derives
// from a full "go" (search/limites.h). The clock formula runs only when no
// fixed limit was given. (The modern search's time is search/modern/temps.h.)
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/limites.h"

// How the budget of a search counts.
enum class TModeTemps : int32_t {
    Partie,     // a game's clock: the budget, and the 7x rule in 64 bits between iterations
    Essai,      // the console's "test": the same rule in plain 32-bit arithmetic
    TempsFixe,  // a fixed time per move: the budget alone ends the search
    SansChrono  // no budget: a limit, a stop or the last iteration ends the search
};

// What one search may spend, filled by the front end before each search.
struct TLimites {
    TModeTemps Mode;
    uint32_t TempsAlloue;   // budget in ms, counted from the search's start (not SansChrono)
    int32_t Profondeur;     // the last iteration, 0 for none
    uint64_t Noeuds;        // nodes of the whole search, 0 for no limit
    bool Ponder;            // no budget until the ponder hit; Mode and TempsAlloue from then on
    int32_t NbCoupsRacine;  // root moves the search is restricted to, 0 for all
    TCoupLigne CoupsRacine[NbCoupsMax + 1];  // [1..NbCoupsRacine]
};

// The clocks of a "go", in ms.
struct TPendules {
    int32_t TempsBlanc;
    int32_t TempsNoir;
    int32_t IncrementBlanc;
    int32_t IncrementNoir;
};

// Budget in ms of a "go" from the clocks of the side to move: computed in 64 bits,
// capped at half the own clock and at 0 from below.
int64_t CalculeTempsAlloue(const TPendules& pendules, int32_t trait);

// Budget in ms of the console's "test": own time div 10 plus own increment, plus
// half the lead on the clock, minus 300, uncapped (it may be negative). Worked out
// in 64 bits and given back as its 32-bit image, as the plain formula has it.
int32_t CalculeTempsAlloueSimple(const TPendules& pendules, int32_t trait);

// The limits of a search in each way the budget can count.
TLimites LimitesPartie(const TPendules& pendules, int32_t trait);  // "go": CalculeTempsAlloue
TLimites LimitesEssai(const TPendules& pendules, int32_t trait);   // "test": the plain budget
TLimites LimitesSansChrono();                                      // no budget and no limit

// Whether the clock formula decides: a clock was given and no fixed limit
// (movetime, depth, nodes, mate, infinite).
bool GereLeTemps(const TParametresGo& p);

// The limits of the search a full "go" asks for, for the side to move (trait).
// With the clock formula: without movestogo, the default protocol's budget (a
// tenth of the clock plus the increment, half the lead, less 300 ms); with
// movestogo, the clock shared over the moves to go (at most 50) plus the
// increment; then less margeCoup (the Move Overhead), and never more than half
// the clock. Otherwise a fixed time less margeCoup bounds the search, and depth,
// nodes and mate bound it as given. Infinite and ponder searches have no budget
// until they are stopped or hit.
TLimites LimitesGo(const TParametresGo& p, int32_t trait, int32_t margeCoup);

// True when the iteration that just ended, begun at debutIteration, must be the
// last one because of the time it took: 7 x D > R, with R the time left of the
// budget counted from topChrono (in plain 32-bit arithmetic for the console's
// "test", in 64 bits otherwise).
bool IterationTropLongue(TModeTemps mode, uint32_t maintenant, uint32_t debutIteration,
                         uint32_t topChrono, uint32_t tempsAlloue);
