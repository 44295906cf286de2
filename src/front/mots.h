// Words and numbers of the full protocol's lines.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

#include "position/notation.h"

inline bool EstBlanc(char c) {
    return c == ' ' || c == '\t';
}

// The first blank-separated word of reste, taken off it; empty at the end.
inline std::string_view Mot(std::string_view& reste) {
    size_t i = 0;
    const std::string_view mot = MotSuivant(reste, i);
    reste.remove_prefix(i);
    return mot;
}

// texte without its blanks at both ends.
inline std::string_view SansBlancs(std::string_view texte) {
    while (!texte.empty() && EstBlanc(texte.front())) texte.remove_prefix(1);
    while (!texte.empty() && EstBlanc(texte.back())) texte.remove_suffix(1);
    return texte;
}

// A whole decimal integer, with an optional sign.
inline bool Entier(std::string_view texte, int64_t& valeur) {
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    return erreur == std::errc() && fin == texte.data() + texte.size();
}

inline bool EgalSansCasse(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto minuscule = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (minuscule(a[i]) != minuscule(b[i])) return false;
    }
    return true;
}

// A number as text, without allocation.
template <typename Entier_>
TTexte<24> Nombre(Entier_ v) {
    TTexte<24> t;
    t.Vider();
    t.AjouterNombre(v);
    return t;
}
