// What every command branch is given.
#pragma once

#include <cstdint>
#include <string_view>

// The line-writing routine: writes the text and one line feed.
using TEcrireLigne = void (*)(std::string_view texte);

// The banner, first line of every session and of "infos".
inline constexpr std::string_view Banniere =
    "Skarvolin v0.1.3b2 - moteur d'echecs UCI pour la console";

// The longest command line, end excluded, that the engine reads; a longer one is
// dropped whole, without reply.
inline constexpr int32_t LongueurLigneMaximale = 1048576;
