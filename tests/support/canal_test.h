// A channel for tests: it keeps in memory the lines written through it and,
// apart from them, the search's reports in the default format.
#pragma once

#include <string>
#include <vector>

#include "front/rapports_exacts.h"
#include "search/canal.h"

struct TCanalMemoire {
    std::vector<std::string> Lignes;    // lines written by commands
    std::vector<std::string> Rapports;  // the search's report lines
    TRedacteurExact Redacteur;          // the default format's memory between reports

    TCanal Canal();
    void Vider() {
        Lignes.clear();
        Rapports.clear();
    }
};
