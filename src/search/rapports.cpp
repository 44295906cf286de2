#include "search/rapports.h"

#include <charconv>
#include <cstdlib>

#include "position/notation.h"

namespace {

template <int32_t N, typename Entier>
void AjouteNombre(TTexte<N>& t, Entier valeur) {
    char tampon[24];
    const auto fin = std::to_chars(tampon, tampon + sizeof(tampon), valeur).ptr;
    t.Ajouter(std::string_view(tampon, static_cast<size_t>(fin - tampon)));
}

// Milliseconds since the search started, as an unsigned difference so that a
// wrapped tick counter still gives the right figure.
inline uint32_t Ecoule(const TSkarvolin& m) {
    return PlateformeTicks() - m.TopDepart;
}

// Nodes divided by elapsed, times 1000, truncated; only for elapsed > 0.
inline uint64_t NoeudsParSeconde(const TSkarvolin& m, uint32_t ecoule) {
    return static_cast<uint64_t>(static_cast<double>(m.NbNoeuds) / static_cast<double>(ecoule) *
                                 1000.0);
}

// Per mille of the main table's slots filled.
inline uint64_t Remplissage(const TSkarvolin& m) {
    return static_cast<uint64_t>(static_cast<double>(m.NbEntreesRemplies) * 1000.0 /
                                 static_cast<double>(TailleTables));
}

}  // namespace

TTexteRapport RapportRacine(TSkarvolin& m, const TLigne& ligne, int32_t score, int32_t numeroCoup,
                            std::string_view texteCoup) {
    return RapportRacine(m, ligne, score, numeroCoup, texteCoup, Ecoule(m));
}

TTexteRapport RapportRacine(TSkarvolin& m, const TLigne& ligne, int32_t score, int32_t numeroCoup,
                            std::string_view texteCoup, uint32_t ecoule) {
    // 1. The line text: both squares of every move and a blank, no promotion letter.
    TTexteLigne texteLigne;
    texteLigne.Vider();
    for (int32_t k = 0; k < ligne.Longueur; ++k) {
        texteLigne.Ajouter(CaseVersTexte(m, ligne.CoupsLigne[k].Depart).Vue());
        texteLigne.Ajouter(CaseVersTexte(m, ligne.CoupsLigne[k].Arrivee).Vue());
        texteLigne.Ajouter(' ');
    }
    // 2. The pv is shown only when it changed since the last root report.
    const bool nouvelleLigne = texteLigne.Vue() != m.TexteMeilleureLigne.Vue();
    m.TexteMeilleureLigne = texteLigne;

    TTexteRapport r;
    r.Vider();
    r.Ajouter("info depth ");
    AjouteNombre(r, m.ProfondeurIteration);
    r.Ajouter(" seldepth ");
    AjouteNombre(r, m.ProfondeurSelective);
    r.Ajouter(" currmove ");
    r.Ajouter(texteCoup);
    r.Ajouter(" currmovenumber ");
    AjouteNombre(r, numeroCoup);
    // 3. Mate distances from 14500 on.
    if (std::abs(score) >= 14500) {
        const int32_t distance = (15001 - std::abs(score)) / 2;
        r.Ajouter(" score mate ");
        AjouteNombre(r, score < 0 ? -distance : distance);
    } else {
        r.Ajouter(" score cp ");
        AjouteNombre(r, score);
    }
    r.Ajouter(" time ");
    AjouteNombre(r, ecoule);
    r.Ajouter(" nodes ");
    AjouteNombre(r, m.NbNoeuds);
    // 4. A dash for the nps when no millisecond has passed.
    r.Ajouter(" nps ");
    if (ecoule == 0) {
        r.Ajouter('-');
    } else {
        AjouteNombre(r, NoeudsParSeconde(m, ecoule));
    }
    r.Ajouter(" hashfull ");
    AjouteNombre(r, Remplissage(m));
    // 5. The pv part needs two moves at least.
    if (ligne.Longueur >= 2 && nouvelleLigne) {
        r.Ajouter(" pv ");
        r.Ajouter(texteLigne.Vue());
    }
    return r;
}

TTexteRapport RapportPeriodique(const TSkarvolin& m) {
    return RapportPeriodique(m, Ecoule(m));
}

TTexteRapport RapportPeriodique(const TSkarvolin& m, uint32_t ecoule) {
    TTexteRapport r;
    r.Vider();
    r.Ajouter("info seldepth ");
    AjouteNombre(r, m.ProfondeurSelective);
    r.Ajouter(" nodes ");
    AjouteNombre(r, m.NbNoeuds);
    if (ecoule != 0) {
        r.Ajouter(" nps ");
        AjouteNombre(r, NoeudsParSeconde(m, ecoule));
    }
    r.Ajouter(" hashfull ");
    AjouteNombre(r, Remplissage(m));
    return r;
}

void EcritRapport(const TSkarvolin& m, std::string_view texte) {
    // One write of the text and its line feed.
    TTexte<LongueurRapportMax + 1> ligne;
    ligne.Vider();
    ligne.Ajouter(texte);
    ligne.Ajouter('\n');
    PlateformeEcrire(m.Sortie, ligne.Car, static_cast<size_t>(ligne.Longueur));
}
