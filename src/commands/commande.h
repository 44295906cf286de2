// What every command branch is given.
#pragma once

#include <string_view>

// The line-writing routine: writes the text and one line feed.
using TEcrireLigne = void (*)(std::string_view texte);

// The banner, first line of every session and of "infos".
inline constexpr std::string_view Banniere =
    "Skarvolin v0.1.3b2 - moteur d'echecs UCI pour la console";
