// What the front end tells a running search, and the clock it reads: both
// searches take them as they are.
#pragma once

#include <atomic>
#include <cstdint>

// What the front end tells a running search: set by the front end, read by the
// search at its clock test.
struct TDrapeaux {
    std::atomic<bool> Arret;      // "stop", "quit", or a line that needs the search ended
    std::atomic<bool> PonderHit;  // the opponent played the move pondered on
};

// The tick source of the search: PlateformeTicks, or a scripted clock in tests.
using THorloge = uint32_t (*)();
