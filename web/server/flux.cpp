// The event streams: each game's events to its page as server-sent events, with
// a ping every second that tells when the page has gone.
#include "serveur_interne.h"

#include <boost/asio/write.hpp>

#include <deque>

// The page's event stream (server-sent events, chunked). It doubles as the
// page's heartbeat: a write goes out every second (a ping when no event has
// come), and once a write fails the page has gone and its game and engine are
// ended. Opened on the game's strand, written on the connection's.
void TServeurWeb::TEtat::OuvrirFlux(const TPtr& c, const std::string& id) {
    Confier(FileDe(id), [this, c, id, garde = net::make_work_guard(contexte_)] {
        TReponse res;
        std::shared_ptr<TPartie> partie;
        try {
            partie = PreparerFlux(c, id, res);
        } catch (const std::exception&) {
            res = TReponse();
            Refuser(res, 500, "Internal error: the request was not carried out");
        }
        net::post(c->Flux.get_executor(),
                  [this, c, partie = std::move(partie), res = std::move(res)]() mutable {
                      if (partie)
                          DebuterFlux(c, std::move(partie));
                      else
                          Ecrire(c, std::move(res));
                  });
    });
}

// The game, its stream now taken by c, with its ready event queued; else
// null and the refusal in res.
std::shared_ptr<TPartie> TServeurWeb::TEtat::PreparerFlux(const TPtr& c, const std::string& id, TReponse& res) {
    auto partie = registre_.Trouver(id);
    if (!partie) {
        Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> garde(partie->VerrouFile);
        if (partie->FluxOuvert) {
            Refuser(res, 409, "This game is already shown in another page");
            return nullptr;
        }
        partie->FluxOuvert = true;
        // From the engine's reading thread: the stream's wait ends early.
        partie->Reveil = [faible = std::weak_ptr<TConnexion>(c)] {
            if (TPtr tenue = faible.lock()) {
                auto executeur = tenue->Flux.get_executor();
                net::post(executeur, [tenue = std::move(tenue)] { tenue->Minuteur.cancel(); });
            }
        };
    }
    partie->Publier({{"type", "ready"}, {"engine", partie->Moteur.Nom()}});
    return partie;
}

void TServeurWeb::TEtat::DebuterFlux(const TPtr& c, std::shared_ptr<TPartie> partie) {
    c->Partie = std::move(partie);
    if (!Passer(*c, EEtat::Flux)) return FinFlux(c, false);
    c->Tete.emplace(http::status::ok, 11);
    c->Tete->set(http::field::content_type, "text/event-stream");
    c->Tete->set(http::field::cache_control, "no-cache");
    c->Tete->keep_alive(false);
    c->Tete->chunked(true);
    c->Serialiseur.emplace(*c->Tete);
    c->Flux.expires_after(DelaiEcriture);
    http::async_write_header(c->Flux, *c->Serialiseur,
                             [this, c](beast::error_code ec, std::size_t) {
                                 if (ec) return FinFlux(c, false);
                                 SuiteFlux(c);
                             });
}

// After each write, and at the end of each wait: what has come is written,
// else a ping once the second is over, else the wait goes on.
void TServeurWeb::TEtat::SuiteFlux(const TPtr& c) {
    if (arret_ || c->Etat == EEtat::Fermee) return FinFlux(c, false);
    std::deque<std::string> lot;
    bool finie = false;
    {
        std::lock_guard<std::mutex> garde(c->Partie->VerrouFile);
        finie = c->Partie->Finie;
        if (!finie) lot.swap(c->Partie->File);
    }
    if (finie) return FinFlux(c, true);
    if (lot.empty() && !c->PingDu) {
        c->Minuteur.expires_after(IntervallePing);
        c->Minuteur.async_wait([this, c](beast::error_code ec) {
            c->PingDu = !ec;  // the whole second, not an early wake
            SuiteFlux(c);
        });
        return;
    }
    c->PingDu = false;
    c->Texte.clear();
    for (const std::string& e : lot) c->Texte += "data: " + e + "\n\n";
    if (c->Texte.empty()) c->Texte = ": ping\n\n";
    c->Flux.expires_after(DelaiEcriture);
    net::async_write(c->Flux, http::make_chunk(net::buffer(c->Texte)),
                     [this, c](beast::error_code ec, std::size_t) {
                         if (ec) return FinFlux(c, false);
                         SuiteFlux(c);
                     });
}

// The stream's end (its last chunk first when the game ended while the page
// still listens): its game is ended on the engines' pool, where its engine
// is waited for.
void TServeurWeb::TEtat::FinFlux(const TPtr& c, bool dernier) {
    if (dernier) {
        c->Flux.expires_after(DelaiEcriture);
        net::async_write(c->Flux, http::make_chunk_last(),
                         [this, c](beast::error_code, std::size_t) { FinFlux(c, false); });
        return;
    }
    std::shared_ptr<TPartie> partie = std::move(c->Partie);
    if (!partie) return;
    {
        std::lock_guard<std::mutex> garde(partie->VerrouFile);
        partie->Reveil = nullptr;
    }
    Confier(moteurs_.get_executor(),
            [this, partie = std::move(partie)] { registre_.Fermer(partie->Id); });
}
