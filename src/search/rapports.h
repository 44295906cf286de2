// The "info" lines of the search.
#pragma once

#include <cstdint>
#include <string_view>

#include "position/moteur.h"

inline constexpr int32_t LongueurRapportMax = 1024;
using TTexteRapport = TTexte<LongueurRapportMax>;

// The root report after a move searched at the root; updates TexteMeilleureLigne.
// Its time is the tick count now minus TopDepart.
TTexteRapport RapportRacine(TSkarvolin& m, const TLigne& ligne, int32_t score, int32_t numeroCoup,
                            std::string_view texteCoup);
// The same with the elapsed milliseconds given.
TTexteRapport RapportRacine(TSkarvolin& m, const TLigne& ligne, int32_t score, int32_t numeroCoup,
                            std::string_view texteCoup, uint32_t ecoule);

// The report written now and then from inside the tree.
TTexteRapport RapportPeriodique(const TSkarvolin& m);
// The same with the elapsed milliseconds given.
TTexteRapport RapportPeriodique(const TSkarvolin& m, uint32_t ecoule);

// Writes the text and a line feed to Sortie in one write.
void EcritRapport(const TSkarvolin& m, std::string_view texte);
