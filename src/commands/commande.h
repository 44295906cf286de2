// What every command branch is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/canal.h"

// The engine's name and author, as the "uci" command gives them.
inline constexpr std::string_view NomMoteur = "Skarvolin v0.1.3b2";
inline constexpr std::string_view AuteurMoteur = "Vaskurin";

// The banner, first line of every session and of "infos".
inline constexpr std::string_view Banniere =
    "Skarvolin v0.1.3b2 - moteur d'echecs UCI pour la console";

// The longest command line, end excluded, that the engine reads; a longer one is
// dropped whole, without reply.
inline constexpr int32_t LongueurLigneMaximale = 1048576;

// The characters of texte from index debut on, at most nombre of them: fewer, or
// none, past its end.
inline std::string_view Morceau(std::string_view texte, std::size_t debut, std::size_t nombre) {
    return debut < texte.size() ? texte.substr(debut, nombre) : std::string_view{};
}

// The piece type a promotion letter asks for: "q" 5, "r" 4, "n" 2, "b" 3; any other
// text (none included) -1.
inline int32_t CodePromotion(std::string_view lettre) {
    if (lettre == "q") return 5;
    if (lettre == "r") return 4;
    if (lettre == "n") return 2;
    if (lettre == "b") return 3;
    return -1;
}
