// The full protocol's "go", whole: the words of the line, the request they
// make, the choice between the two searches, the search thread that runs it,
// and its answer (the final report and the bestmove).
#pragma once

#include <string_view>

#include "front/session_complete.h"

// "go ..." (the words after "go"): the request read into the game's record,
// then its search started in the search thread, which answers once it ends.
// The caller has ended any search before.
void CommandeGo(TSessionComplete& s, std::string_view reste);
