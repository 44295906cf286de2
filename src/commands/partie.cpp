#include "commands/partie.h"

#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"

namespace {

// "position startpos" alone or followed by a blank: the game from the start.
bool DepuisLeDebut(std::string_view ligne) {
    constexpr std::string_view debut = "position startpos";
    return ligne.starts_with(debut) && (ligne.size() == debut.size() || ligne[debut.size()] == ' ');
}

}  // namespace

void CommandeNouvellePartie(TSkarvolin& moteur, std::string_view, const TCanal&) {
    NouvellePartie(moteur);
}

void CommandePosition(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal) {
    constexpr std::string_view mot = "moves ";
    const size_t trouve = ligne.find(mot);
    std::string_view mouvements =
        trouve == std::string_view::npos ? std::string_view{} : ligne.substr(trouve + mot.size());

    // 1. A game from the start that does not continue the remembered one (a
    // move taken back, a second game without "ucinewgame") is the whole game:
    // put the starting position back, keep the tables, and play all of it.
    const std::string_view memoire = moteur.DerniereChaineMouvement.Vue();
    if (DepuisLeDebut(ligne) && !memoire.empty() && !mouvements.starts_with(memoire)) {
        PositionInitiale(moteur.Position);
        moteur.DerniereChaineMouvement.Vider();
    }

    // 2. Without "moves " the command changes nothing more.
    if (trouve == std::string_view::npos) return;
    // 3. The moves already played are skipped.
    if (!moteur.DerniereChaineMouvement.EstVide() &&
        mouvements.starts_with(moteur.DerniereChaineMouvement.Vue())) {
        mouvements.remove_prefix(moteur.DerniereChaineMouvement.Vue().size());
    }
    // 4. Each move: four characters, a promotion letter, one separator.
    size_t i = 0;
    for (;;) {
        const int32_t depart = TexteVersCase(Morceau(mouvements, i, 2));
        const int32_t arrivee = TexteVersCase(Morceau(mouvements, i + 2, 2));
        const std::string_view lettre = Morceau(mouvements, i + 4, 1);
        const int32_t promotion = CodePromotion(lettre);
        if (depart == AucuneCase || arrivee == AucuneCase) return;
        const std::string erreur = VerifierCoup(moteur.Position, depart, arrivee, promotion);
        if (!erreur.empty()) {
            canal.Ecrire(erreur);
            canal.Ecrire({"ChaineMouvements : ", mouvements,
                          ", Depart : ", Morceau(mouvements, i, 2),
                          ", Arrivee : ", Morceau(mouvements, i + 2, 2)});
            canal.Ecrire({"DerniereChaineMouvement : ", moteur.DerniereChaineMouvement.Vue()});
            return;
        }
        moteur.DerniereChaineMouvement.Ajouter(Morceau(mouvements, i, 4));
        if (promotion != AucunePromotion) {
            moteur.DerniereChaineMouvement.Ajouter(lettre);
            ++i;
        }
        moteur.DerniereChaineMouvement.Ajouter(' ');
        i += 5;
    }
}
