// The full UCI protocol, chosen by the "--full-uci" argument: every command of
// the protocol, set-up positions, searches under any limit, stopped from outside,
// and reports in the standard form. The default protocol is left as it is.
#pragma once

#include <string_view>

#include "front/session.h"

// Reads and answers command lines until "quit" or the end of input.
void BoucleUciComplete(TSession& s);

// The options' defaults, and the full protocol's channel as the session's (every
// line of the mode is written through s.Canal). BoucleUciComplete calls it.
void PreparerUci(TSession& s);

// Answers one command line outside a search (a "go" line runs its whole search,
// reading the lines that come meanwhile from s.Uci.Source). False once the
// session must end.
bool InterpreterUci(TSession& s, std::string_view ligne);

// InterpreterUci, then each line that came during its search and needs the
// search ended, in turn. False once the session must end.
bool RepondreUci(TSession& s, std::string_view ligne);

// The full protocol's channel on the session's console: lines to standard
// output, the search's reports in the standard form, and a stop when "stop",
// "quit" or a line that needs the search ended has come.
TCanal CanalUci(TSession& s);
