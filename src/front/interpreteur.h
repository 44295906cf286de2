// The command interpreter: one command line in, actions on the engine and reply
// lines out.
#pragma once

#include <string_view>

#include "commands/commande.h"
#include "position/moteur.h"

// Lower-cases the line and hands it to the first row of the dispatch table that
// matches it; a line that matches no row (or is empty) is ignored. Every reply
// goes through ecrire, except the search's own reports.
void InterpreterCommande(TSkarvolin& m, std::string_view ligne, TEcrireLigne ecrire);
