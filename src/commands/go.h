// The "go" command and the console's scripted "test" search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/commande.h"
#include "search/classic/moteur.h"

void CommandeGo(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);
void CommandeTest(TSkarvolin& moteur, const TCanal& canal);

// The first word after mot in ligne, or the empty text.
std::string ExtraireValeur(std::string_view ligne, std::string_view mot);
// ExtraireValeur read as a signed 32-bit number, or defaut.
int32_t ValeurEntiere(std::string_view ligne, std::string_view mot, int32_t defaut);
