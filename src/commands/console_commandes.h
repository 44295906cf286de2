// The commands for a person at the console, with their French texts. Each is one
// branch of the interpreter and is given the lower-cased, trimmed line.
#pragma once

#include <string_view>

#include "commands/commande.h"
#include "search/classic/moteur.h"

// "help", "aide": the five help lines.
void CommandeAide(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "echiquier", "board", "bd": the board in 17 lines, rank 8 at the top.
void CommandeEchiquier(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "coup ", "move ", "cp " and a move: plays the typed move if the rules allow it.
void CommandeCoup(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "reprendre", "takeback": takes the last move back.
void CommandeReprendre(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "lc": the legal moves, one per line, in generation order.
void CommandeListeCoups(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "infos", "info": the banner and five facts about the machine.
void CommandeInfos(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "dep " square direction: the squares of one ray of the ray table.
void CommandeDep(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
// "roiechec " square: would the king of the side to move be in check there.
void CommandeRoiEchec(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
