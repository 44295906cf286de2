// The game set-up commands of the protocol: "ucinewgame" and "position".
#pragma once

#include <string_view>

#include "commands/commande.h"
#include "search/classic/moteur.h"

// "ucinewgame": a new game on the starting position. Writes nothing.
void CommandeNouvellePartie(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);

// "position ...": plays the moves after "moves " that the engine has not played
// yet, each checked against the rules; a refused move is reported with two trace
// lines and ends the command. "position startpos" whose list does not continue
// the remembered game puts the starting position back first.
void CommandePosition(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
