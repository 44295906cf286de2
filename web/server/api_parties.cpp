// The game API: a new game with its engine, and the page's commands on it (a
// new game, a search, a stop).
#include "serveur_interne.h"

namespace {

constexpr const char* MessageMoteurArrete =
    "The engine has stopped: start a new game to start a new one";

}  // namespace

void TServeurWeb::TEtat::NouvellePartie(TReponse& res) {
    std::string erreur;
    const auto partie = registre_.Ouvrir(options_.Moteur, erreur);
    if (!partie) {
        Refuser(res, registre_.NombreEnVie() >= NbPartiesMax ? 503 : 502, erreur);
        return;
    }
    Repondre(res, 200, {{"game", partie->Id}, {"engine", partie->Moteur.Nom()}});
}

// A command of the page on its game, on the game's strand. A refusal that leaves the engine
// running is a 400; one because the engine has stopped is a 410.
void TServeurWeb::TEtat::Commande(const std::string& id, const std::string& action,
                                  const json& corps, TReponse& res) {
    const auto partie = registre_.Trouver(id);
    if (!partie) {
        Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
        return;
    }
    json reponse = json::object();
    std::string erreur;
    bool fait = false;
    if (action == "new") {
        fait = partie->Moteur.NouvellePartie(erreur);
    } else if (action == "stop") {
        fait = partie->Moteur.Arreter(erreur);
    } else {
        std::string position, go;
        TReglagesMoteur reglages;
        int recherche = 0;
        fait = LireRecherche(corps, position, go, reglages, erreur) &&
               LireIdRecherche(corps, recherche, erreur) &&
               partie->Moteur.Chercher(position, go, reglages, recherche, erreur);
        if (fait) reponse["search"] = recherche;
    }
    if (fait)
        Repondre(res, 200, reponse);
    else
        Refuser(res, partie->Moteur.EnVie() ? 400 : 410,
                partie->Moteur.EnVie() ? erreur : MessageMoteurArrete);
}
