#include "front/rapports_exacts.h"

#include <cstdlib>

#include "front/texte_score.h"
#include "position/notation.h"
#include "search/canal.h"
#include "search/scores.h"

TTexteRapport RapportRacine(TRedacteurExact& redacteur, const TRapport& rapport) {
    const TPosition& pos = *rapport.Position;
    const TLigne& ligne = *rapport.Ligne;
    // The line text: both squares of every move and a blank, no promotion letter.
    TTexteLigne texteLigne;
    texteLigne.Vider();
    for (int32_t k = 0; k < ligne.Longueur; ++k) {
        texteLigne.Ajouter(CaseVersTexte(pos, ligne.CoupsLigne[k].Depart).Vue());
        texteLigne.Ajouter(CaseVersTexte(pos, ligne.CoupsLigne[k].Arrivee).Vue());
        texteLigne.Ajouter(' ');
    }
    // The pv is shown only when it changed since the last root report.
    const bool nouvelleLigne = texteLigne.Vue() != redacteur.TexteMeilleureLigne.Vue();
    redacteur.TexteMeilleureLigne = texteLigne;

    TTexteRapport r;
    r.Vider();
    AjouterChamp(r, "info depth ", rapport.Profondeur);
    AjouterChamp(r, " seldepth ", rapport.ProfondeurSelective);
    r.Ajouter(" currmove ");
    r.Ajouter(rapport.TexteCoup);
    AjouterChamp(r, " currmovenumber ", rapport.NumeroCoup);
    AjouterScoreUci(r, rapport.Score);
    AjouterChamp(r, " time ", rapport.Temps);
    AjouterChamp(r, " nodes ", rapport.NoeudsIteration);
    // A dash for the nps when no millisecond has passed.
    r.Ajouter(" nps ");
    if (rapport.Temps == 0) {
        r.Ajouter('-');
    } else {
        r.AjouterNombre(NoeudsParSeconde(rapport.NoeudsIteration, rapport.Temps));
    }
    AjouterChamp(r, " hashfull ", rapport.Remplissage);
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
    AjouterChamp(r, "info seldepth ", rapport.ProfondeurSelective);
    AjouterChamp(r, " nodes ", rapport.NoeudsIteration);
    if (rapport.Temps != 0)
        AjouterChamp(r, " nps ", NoeudsParSeconde(rapport.NoeudsIteration, rapport.Temps));
    AjouterChamp(r, " hashfull ", rapport.Remplissage);
    return r;
}

void EcrireRapportExact(TRedacteurExact& redacteur, const TRapport& r, const TCanal& canal) {
    switch (r.Genre) {
        case TGenreRapport::DebutIteration:
            redacteur.TexteMeilleureLigne.Vider();
            break;
        case TGenreRapport::CoupRacine:
            canal.Ecrire(RapportRacine(redacteur, r).Vue());
            break;
        case TGenreRapport::Periodique:
            canal.Ecrire(RapportPeriodique(r).Vue());
            break;
        case TGenreRapport::DebutCoupRacine:
        case TGenreRapport::FinIteration:
            break;  // the default protocol has no line for these
    }
}
