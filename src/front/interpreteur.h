// The command interpreter: one command line in, actions on the engine and reply
// lines out.
#pragma once

#include <string_view>

#include "front/session.h"

// Lower-cases the line and hands it to the first row of the dispatch table that
// matches it; a line that matches no row (or is empty) is ignored. Every reply,
// the search's reports included, goes through the session's channel.
void InterpreterCommande(TSession& s, std::string_view ligne);
