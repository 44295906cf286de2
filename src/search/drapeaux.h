// What the front end tells a running search, and the clock it reads: both
// searches take them as they are.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the front end tells a running search: set by the front end, read by the
// search at its clock test. A search that has its move and waits (a level
// playing at a person's pace, a ponder search before its hit) sleeps on Reveil
// until a flag is raised, so that "stop" and "ponderhit" are answered at once.
struct TDrapeaux {
    std::atomic<bool> Arret;      // "stop", "quit", or a line that needs the search ended
    std::atomic<bool> PonderHit;  // the opponent played the move pondered on
    mutable std::mutex Verrou;    // Reveil's: no raise falls between a test and its wait
    mutable std::condition_variable Reveil;

    // Raises a flag (Arret or PonderHit) and wakes whoever waits on them.
    void Lever(std::atomic<bool>& drapeau) {
        {
            std::lock_guard<std::mutex> garde(Verrou);
            drapeau.store(true);
        }
        Reveil.notify_all();
    }

    // Sleeps until fini() holds, tested at each raise, or ms milliseconds have
    // passed (ms < 0: no bound).
    template <class TFini>
    void Attendre(int64_t ms, TFini fini) const {
        std::unique_lock<std::mutex> garde(Verrou);
        if (ms < 0)
            Reveil.wait(garde, fini);
        else
            Reveil.wait_for(garde, std::chrono::milliseconds(ms), fini);
    }
};

// The tick source of the search: PlateformeTicks, or a scripted clock in tests.
using THorloge = uint32_t (*)();
