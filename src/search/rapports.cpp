#include "search/rapports.h"

#include <charconv>
#include <cstdlib>

#include "position/notation.h"
#include "search/recherche.h"

namespace {

template <int32_t N, typename Entier>
void AjouteNombre(TTexte<N>& t, Entier valeur) {
    char tampon[24];
    const auto fin = std::to_chars(tampon, tampon + sizeof(tampon), valeur).ptr;
    t.Ajouter(std::string_view(tampon, static_cast<size_t>(fin - tampon)));
}

// Nodes divided by elapsed, times 1000, truncated; only for elapsed > 0.
inline uint64_t NoeudsParSeconde(uint64_t noeuds, uint32_t ecoule) {
    return static_cast<uint64_t>(static_cast<double>(noeuds) / static_cast<double>(ecoule) *
                                 1000.0);
}

}  // namespace

TRapport PreparerRapport(const TSkarvolin& m, TGenreRapport genre) {
    TRapport r{};
    r.Genre = genre;
    r.Profondeur = m.ProfondeurIteration;
    r.ProfondeurSelective = m.ProfondeurSelective;
    // An unsigned difference, so that a wrapped tick counter still gives the time.
    r.Temps = m.Horloge() - m.TopDepart;
    r.NoeudsIteration = m.NbNoeuds;
    r.NoeudsTotal = m.NbNoeudsPrecedents + m.NbNoeuds;
    // Per mille of the main table's slots filled.
    r.Remplissage = static_cast<uint64_t>(static_cast<double>(m.NbEntreesRemplies) * 1000.0 /
                                          static_cast<double>(m.NbEntreesEnService));
    return r;
}

TTexteRapport RapportRacine(TSkarvolin& m, const TRapport& rapport) {
    const TLigne& ligne = *rapport.Ligne;
    // The line text: both squares of every move and a blank, no promotion letter.
    TTexteLigne texteLigne;
    texteLigne.Vider();
    for (int32_t k = 0; k < ligne.Longueur; ++k) {
        texteLigne.Ajouter(CaseVersTexte(m, ligne.CoupsLigne[k].Depart).Vue());
        texteLigne.Ajouter(CaseVersTexte(m, ligne.CoupsLigne[k].Arrivee).Vue());
        texteLigne.Ajouter(' ');
    }
    // The pv is shown only when it changed since the last root report.
    const bool nouvelleLigne = texteLigne.Vue() != m.TexteMeilleureLigne.Vue();
    m.TexteMeilleureLigne = texteLigne;

    TTexteRapport r;
    r.Vider();
    r.Ajouter("info depth ");
    AjouteNombre(r, rapport.Profondeur);
    r.Ajouter(" seldepth ");
    AjouteNombre(r, rapport.ProfondeurSelective);
    r.Ajouter(" currmove ");
    r.Ajouter(rapport.TexteCoup);
    r.Ajouter(" currmovenumber ");
    AjouteNombre(r, rapport.NumeroCoup);
    // Mate distances in moves from the mate threshold on.
    if (std::abs(rapport.Score) >= SeuilMat) {
        r.Ajouter(" score mate ");
        AjouteNombre(r, DistanceMat(rapport.Score));
    } else {
        r.Ajouter(" score cp ");
        AjouteNombre(r, rapport.Score);
    }
    r.Ajouter(" time ");
    AjouteNombre(r, rapport.Temps);
    r.Ajouter(" nodes ");
    AjouteNombre(r, rapport.NoeudsIteration);
    // A dash for the nps when no millisecond has passed.
    r.Ajouter(" nps ");
    if (rapport.Temps == 0) {
        r.Ajouter('-');
    } else {
        AjouteNombre(r, NoeudsParSeconde(rapport.NoeudsIteration, rapport.Temps));
    }
    r.Ajouter(" hashfull ");
    AjouteNombre(r, rapport.Remplissage);
    // The pv part needs two moves at least.
    if (ligne.Longueur >= 2 && nouvelleLigne) {
        r.Ajouter(" pv ");
        r.Ajouter(texteLigne.Vue());
    }
    return r;
}

TTexteRapport RapportPeriodique(const TRapport& rapport) {
    TTexteRapport r;
    r.Vider();
    r.Ajouter("info seldepth ");
    AjouteNombre(r, rapport.ProfondeurSelective);
    r.Ajouter(" nodes ");
    AjouteNombre(r, rapport.NoeudsIteration);
    if (rapport.Temps != 0) {
        r.Ajouter(" nps ");
        AjouteNombre(r, NoeudsParSeconde(rapport.NoeudsIteration, rapport.Temps));
    }
    r.Ajouter(" hashfull ");
    AjouteNombre(r, rapport.Remplissage);
    return r;
}

void EcrireRapportExact(TSkarvolin& m, const TRapport& r, const TCanal& canal) {
    switch (r.Genre) {
        case TGenreRapport::CoupRacine:
            canal.Ecrire(RapportRacine(m, r).Vue());
            break;
        case TGenreRapport::Periodique:
            canal.Ecrire(RapportPeriodique(r).Vue());
            break;
        case TGenreRapport::DebutCoupRacine:
        case TGenreRapport::FinIteration:
            break;  // the default protocol has no line for these
    }
}
