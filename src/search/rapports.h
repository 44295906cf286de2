// The "info" lines of the search.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/moteur.h"

using TTexteRapport = TTexte<1024>;

TTexteRapport RapportRacine(TSkarvolin& m, const TLigne& ligne, int32_t score, int32_t numeroCoup,
                            std::string_view texteCoup);
TTexteRapport RapportPeriodique(const TSkarvolin& m);
void EcritRapport(const TSkarvolin& m, std::string_view texte);
