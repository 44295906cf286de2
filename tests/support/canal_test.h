// A channel for tests: it keeps in memory the lines written through it and,
// apart from them, the search's reports in the default format; a stop can be
// scripted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "search/canal.h"

struct TCanalMemoire {
    std::vector<std::string> Lignes;    // lines written by commands
    std::vector<std::string> Rapports;  // the search's report lines
    std::function<bool()> Arret;        // asked at the clock test; never stops when empty

    TCanal Canal();
    void Vider() {
        Lignes.clear();
        Rapports.clear();
    }
};
