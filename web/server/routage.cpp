// Routing and the HTTP checks: what a request may be, where it goes, and the
// page's files.
#include "serveur_interne.h"

#include <regex>

void Repondre(TReponse& res, int statut, const json& corps) {
    res.result(static_cast<unsigned>(statut));
    res.set(http::field::content_type, "application/json");
    // No length is set here: Ecrire calls prepare_payload once the answer is final.
    res.body() = corps.dump();
}

void Refuser(TReponse& res, int statut, const std::string& message) {
    Repondre(res, statut, {{"error", message}});
}

// Requests for another host name (DNS rebinding) or from another site's page
// are refused before any route sees them.
bool TServeurWeb::TEtat::Filtrer(const TRequete& req, TReponse& res) {
    std::vector<std::string> entetes;
    const auto [premier, dernier] = req.equal_range(http::field::host);
    // Every Host header is gathered, so VerifierHotes also sees a missing or repeated one.
    for (auto h = premier; h != dernier; ++h) entetes.emplace_back(h->value());
    std::string erreur;
    if (!VerifierHotes(entetes, hotes_, erreur)) {
        Refuser(res, 403, erreur);
        return false;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::post) {
        Refuser(res, 405, "Method not allowed");
        return false;
    }
    if (req.method() == http::verb::post) {
        // A missing header reads as an empty string, so OriginePermise and EstTypeJson also decide
        // what absence means.
        if (!OriginePermise(std::string(req[http::field::origin]),
                            std::string(req[http::field::host]))) {
            Refuser(res, 403, "Forbidden: request from another site");
            return false;
        }
        if (!EstTypeJson(std::string(req[http::field::content_type]))) {
            Refuser(res, 415, "The body must be JSON (Content-Type: application/json)");
            return false;
        }
    }
    return true;
}

// The answer to one request: at once from the reactor for the page's files
// and the status, from the engines' pool for anything that reaches a game.
void TServeurWeb::TEtat::Router(const TPtr& c) {
    TRequete& req = c->Analyseur->get();
    TReponse res;
    if (!Filtrer(req, res)) return Ecrire(c, std::move(res));
    std::string chemin;
    if (!DecoderChemin(std::string_view(req.target().data(), req.target().size()), chemin)) {
        Refuser(res, 400, "Malformed request");
        return Ecrire(c, std::move(res));
    }
    const bool get = req.method() == http::verb::get;
    // Built once, on first use. regex_match needs the whole path to fit, so a trailing slash or an
    // id of 31 digits is no game route.
    static const std::regex motifPartie(
        "/api/games/([0-9a-f]{32})/(events|new|search|stop|close)");
    std::smatch m;
    const bool partie = std::regex_match(chemin, m, motifPartie);
    // Copies, because the work queued below outlives chemin, into which m points. Both stay empty
    // for other paths.
    const std::string id = partie ? m[1].str() : "", action = partie ? m[2].str() : "";
    // A snapshot only: the game may end before its queued work runs.
    const bool existe = partie && registre_.Existe(id);

    if (get && chemin == "/api/status") {
        Repondre(res, 200,
                 {{"games", registre_.Nombre()},
                  {"limit", NbPartiesMax},
                  {"connections", NombreConnexions()},
                  {"connectionLimit", NbConnexionsMax}});
    } else if (get && action == "events") {
        // The stream takes over the connection, so the Ecrire at the end must not run.
        if (existe) return OuvrirFlux(c, id);
        Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
    } else if (get) {
        // Every other GET is looked up as a file, a command's path included: a GET on a game's
        // "stop" ends in the file 404.
        Fichier(chemin, res);
    } else if (chemin == "/api/games" || (partie && action != "events")) {
        // Runs later on a pool thread, so it captures by value and takes the body out of the
        // request instead of copying it.
        auto travail = [this, partie, id, action,
                        texte = std::move(req.body())](TReponse& reponse) {
            json corps;
            std::string erreur;
            // The body is read before the action is looked at, so even a close with a malformed
            // body gets a 400 and ends nothing.
            if (!LireCorps(texte, corps, erreur)) {
                Refuser(reponse, 400, erreur);
            } else if (!partie) {
                NouvellePartie(reponse);
            } else if (action == "close") {
                // Fermer ignores an id that is gone, so closing twice still answers 200.
                registre_.Fermer(id);
                Repondre(reponse, 200, json::object());
            } else {
                Commande(id, action, corps, reponse);
            }
        };
        // Only an open game gets a strand: FileDe adds an entry for whatever id it is given, so
        // made-up ids would fill files_ until the next clean-up. New games and unknown ids go
        // straight to the pool.
        if (existe)
            Travailler(c, FileDe(id), std::move(travail));
        else
            Travailler(c, moteurs_.get_executor(), std::move(travail));
        // Travailler posts the answer itself; going on would write a second one.
        return;
    } else {
        Refuser(res, 404, "Not found: this server has no such address");
    }
    Ecrire(c, std::move(res));
}

void TServeurWeb::TEtat::Fichier(const std::string& chemin, TReponse& res) {
    // The path is only a key into the files held in memory, matched exactly; "/" stands for
    // "/index.html".
    const auto f = fichiers_.find(chemin == "/" ? "/index.html" : chemin);
    if (f == fichiers_.end()) {
        Refuser(res, 404, "Not found: this server has no such file");
        return;
    }
    res.result(http::status::ok);
    // The browser may keep a copy but must ask again before using it.
    res.set(http::field::cache_control, "no-cache");
    // Holds the browser to the type declared below instead of guessing one from the content.
    res.set("X-Content-Type-Options", "nosniff");
    // The page loads nothing from elsewhere, and no other site may frame it.
    res.set("Content-Security-Policy",
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; frame-ancestors 'none'");
    res.set(http::field::content_type, f->second.Type);
    res.body() = f->second.Contenu;
}
