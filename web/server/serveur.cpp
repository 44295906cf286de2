#include "serveur.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "parties.h"
#include "platform/reseau.h"

namespace {

using nlohmann::json;

constexpr auto IntervallePing = std::chrono::seconds(1);
// HTTP threads: each open event stream holds one, the page's requests use the rest.
constexpr size_t NbFilsHttp = 32;
constexpr const char* MessageMoteurArrete =
    "The engine has stopped: start a new game to start a new one";

void Repondre(httplib::Response& res, int statut, const json& corps) {
    res.status = statut;
    res.set_content(corps.dump(), "application/json");
}

void Refuser(httplib::Response& res, int statut, const std::string& message) {
    Repondre(res, statut, {{"error", message}});
}

// The request body, read piece by piece and given up as soon as it passes the
// cap, chunked or not: a 413 answer then, and the rest is never read (the
// connection ends with the answer).
bool LireCorpsBorne(const httplib::ContentReader& lecteur, httplib::Response& res,
                    std::string& corps) {
    bool tropGrand = false;
    const bool lu = lecteur([&](const char* octets, size_t n) {
        if (corps.size() + n > TailleRequeteMax) {
            tropGrand = true;
            return false;
        }
        corps.append(octets, n);
        return true;
    });
    if (lu) return true;
    if (tropGrand || res.status == 413)
        Refuser(res, 413,
                "Request too large: at most " + std::to_string(TailleRequeteMax) + " bytes");
    else
        Refuser(res, 400, "Malformed request: the body could not be read");
    return false;
}

}  // namespace

class TServeurWeb::TEtat {
public:
    TEtat(TOptions options, std::map<std::string, TFichier> fichiers)
        : options_(std::move(options)), fichiers_(std::move(fichiers)) {}

    bool Ecouter(std::string& erreur) {
        serveur_.new_task_queue = [] { return new httplib::ThreadPool(NbFilsHttp); };
        serveur_.set_payload_max_length(TailleRequeteMax);
        serveur_.set_socket_options([](socket_t s) { PlateformeOptionsEcoute(s); });
        // One request a connection: the rest of a body refused past the cap is
        // never read, and must never be taken for the next request.
        serveur_.set_keep_alive_max_count(1);
        serveur_.set_keep_alive_timeout(2);
        serveur_.set_read_timeout(10);
        serveur_.set_write_timeout(5);
        serveur_.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) {
                return Filtrer(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                         : httplib::Server::HandlerResponse::Handled;
            });
        serveur_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            static const std::map<int, std::string> messages = {
                {400, "Malformed request"},
                {404, "Not found: this server has no such file"},
                {405, "Method not allowed"},
                {413, "Request too large: at most " + std::to_string(TailleRequeteMax) + " bytes"},
                {414, "Request address too long"},
                {431, "Request headers too large"}};
            const auto m = messages.find(res.status);
            res.set_content(
                json{{"error", m == messages.end() ? "Request refused" : m->second}}.dump(),
                "application/json");
        });
        serveur_.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
                Refuser(res, 500, "Internal error: the request was not carried out");
            });
        Routes();
        if (options_.Port == 0) {
            options_.Port = serveur_.bind_to_any_port(options_.Hote);
            if (options_.Port < 0) {
                erreur = "cannot listen on " + options_.Hote;
                return false;
            }
        } else if (!serveur_.bind_to_port(options_.Hote, options_.Port)) {
            erreur = "cannot listen on " + options_.Hote + " port " +
                     std::to_string(options_.Port) + " (is it in use? try --port)";
            return false;
        }
        hotes_ = HotesPermis(options_.Hote, options_.Port);
        return true;
    }

    int Port() const { return options_.Port; }

    void Servir() {
        std::thread nettoyage([this] {
            while (!arret_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                registre_.Nettoyer();
            }
        });
        serveur_.listen_after_bind();
        servi_ = true;
        arret_ = true;
        nettoyage.join();
        registre_.FermerTout();
    }

    void Arreter() {
        arret_ = true;
        registre_.FermerTout();
        // cpp-httplib forgets a stop that comes before it listens: an end asked
        // for right after start-up waits until then.
        while (!serveur_.is_running() && !servi_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        serveur_.stop();
    }

private:
    // Requests for another host name (DNS rebinding) or from another site's page
    // are refused before any route sees them.
    bool Filtrer(const httplib::Request& req, httplib::Response& res) {
        std::vector<std::string> entetes;
        const auto [premier, dernier] = req.headers.equal_range("Host");
        for (auto h = premier; h != dernier; ++h) entetes.push_back(h->second);
        std::string erreur;
        if (!VerifierHotes(entetes, hotes_, erreur)) {
            Refuser(res, 403, erreur);
            return false;
        }
        if (req.method != "GET" && req.method != "POST") {
            Refuser(res, 405, "Method not allowed");
            return false;
        }
        if (req.method == "POST") {
            if (!OriginePermise(req.get_header_value("Origin"), req.get_header_value("Host"))) {
                Refuser(res, 403, "Forbidden: request from another site");
                return false;
            }
            if (!EstTypeJson(req.get_header_value("Content-Type"))) {
                Refuser(res, 415, "The body must be JSON (Content-Type: application/json)");
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<TPartie> PartieDe(const httplib::Request& req, httplib::Response& res) {
        auto partie = registre_.Trouver(req.matches[1]);
        if (!partie)
            Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
        return partie;
    }

    void Routes() {
        serveur_.Get("/api/status", [this](const httplib::Request&, httplib::Response& res) {
            Repondre(res, 200, {{"games", registre_.Nombre()}, {"limit", NbPartiesMax}});
        });

        Poster("/api/games", [this](const httplib::Request&, const json&, httplib::Response& res) {
            std::string erreur;
            const auto partie = registre_.Ouvrir(options_.Moteur, erreur);
            if (!partie) {
                Refuser(res, registre_.NombreEnVie() >= NbPartiesMax ? 503 : 502, erreur);
                return;
            }
            Repondre(res, 200, {{"game", partie->Id}, {"engine", partie->Moteur.Nom()}});
        });

        serveur_.Get(
            R"(/api/games/([0-9a-f]{32})/events)",
            [this](const httplib::Request& req, httplib::Response& res) { Flux(req, res); });

        Commande("new", [](TPartie& p, const json&, json&, std::string& erreur) {
            return p.Moteur.NouvellePartie(erreur);
        });
        Commande("search", [](TPartie& p, const json& corps, json& reponse, std::string& erreur) {
            std::string position, go;
            TReglagesMoteur reglages;
            if (!LireRecherche(corps, position, go, reglages, erreur)) return false;
            int recherche = 0;
            if (!LireIdRecherche(corps, recherche, erreur)) return false;
            if (!p.Moteur.Chercher(position, go, reglages, recherche, erreur)) return false;
            reponse["search"] = recherche;
            return true;
        });
        Commande("stop", [](TPartie& p, const json&, json&, std::string& erreur) {
            return p.Moteur.Arreter(erreur);
        });
        Poster(R"(/api/games/([0-9a-f]{32})/close)",
               [this](const httplib::Request& req, const json&, httplib::Response& res) {
                   registre_.Fermer(req.matches[1]);
                   Repondre(res, 200, json::object());
               });

        // Last: the routes above are tried first.
        serveur_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const auto f = fichiers_.find(req.path == "/" ? "/index.html" : req.path);
            if (f == fichiers_.end()) {
                Refuser(res, 404, "Not found: this server has no such file");
                return;
            }
            res.set_header("Cache-Control", "no-cache");
            res.set_header("X-Content-Type-Options", "nosniff");
            // The page loads nothing from elsewhere, and no other site may frame it.
            res.set_header("Content-Security-Policy",
                           "default-src 'self'; style-src 'self' 'unsafe-inline'; "
                           "img-src 'self' data:; frame-ancestors 'none'");
            res.set_content(f->second.Contenu, f->second.Type.c_str());
        });
    }

    using TRoute = std::function<void(const httplib::Request&, const json&, httplib::Response&)>;

    // A POST route: its body read within the cap and parsed as a JSON object
    // before route sees it.
    void Poster(const std::string& motif, TRoute route) {
        serveur_.Post(
            motif, [route = std::move(route)](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& lecteur) {
                std::string texte;
                json corps;
                if (!LireCorpsBorne(lecteur, res, texte)) return;
                std::string erreur;
                if (!LireCorps(texte, corps, erreur)) return Refuser(res, 400, erreur);
                route(req, corps, res);
            });
    }

    using TAction = bool (*)(TPartie&, const json&, json&, std::string&);

    // A command of the page on its game. A refusal that leaves the engine
    // running is a 400; one because the engine has stopped is a 410.
    void Commande(const std::string& nom, TAction action) {
        Poster(
            "/api/games/([0-9a-f]{32})/" + nom,
            [this, action](const httplib::Request& req, const json& corps, httplib::Response& res) {
                const auto partie = PartieDe(req, res);
                if (!partie) return;
                std::lock_guard<std::mutex> garde(partie->VerrouCommandes);
                json reponse = json::object();
                std::string erreur;
                if (action(*partie, corps, reponse, erreur)) {
                    Repondre(res, 200, reponse);
                } else {
                    Refuser(res, partie->Moteur.EnVie() ? 400 : 410,
                            partie->Moteur.EnVie() ? erreur : MessageMoteurArrete);
                }
            });
    }

    // The page's event stream. It doubles as the page's heartbeat: a ping goes
    // out every second, and once a write fails the page has gone and its game
    // and engine are ended.
    void Flux(const httplib::Request& req, httplib::Response& res) {
        const auto partie = PartieDe(req, res);
        if (!partie) return;
        {
            std::lock_guard<std::mutex> garde(partie->VerrouFile);
            if (partie->FluxOuvert) {
                Refuser(res, 409, "This game is already shown in another page");
                return;
            }
            partie->FluxOuvert = true;
        }
        partie->Publier({{"type", "ready"}, {"engine", partie->Moteur.Nom()}});
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, partie](size_t, httplib::DataSink& sink) {
                std::deque<std::string> lot;
                {
                    std::unique_lock<std::mutex> verrou(partie->VerrouFile);
                    partie->Signal.wait_for(verrou, IntervallePing, [&] {
                        return !partie->File.empty() || partie->Finie || arret_;
                    });
                    if (partie->Finie || arret_) return false;
                    lot.swap(partie->File);
                }
                if (lot.empty()) lot.push_back("");
                for (const std::string& e : lot) {
                    const std::string texte = e.empty() ? ": ping\n\n" : "data: " + e + "\n\n";
                    if (!sink.write(texte.data(), texte.size())) return false;
                }
                return true;
            },
            [this, partie](bool) { registre_.Fermer(partie->Id); });
    }

    TOptions options_;
    const std::map<std::string, TFichier> fichiers_;
    std::vector<std::string> hotes_;
    httplib::Server serveur_;
    TRegistre registre_;
    std::atomic<bool> arret_{false};
    std::atomic<bool> servi_{false};  // the listening loop has ended
};

TServeurWeb::TServeurWeb(TOptions options, std::map<std::string, TFichier> fichiers)
    : etat_(std::make_unique<TEtat>(std::move(options), std::move(fichiers))) {}
TServeurWeb::~TServeurWeb() = default;
bool TServeurWeb::Ecouter(std::string& erreur) {
    return etat_->Ecouter(erreur);
}
int TServeurWeb::Port() const {
    return etat_->Port();
}
void TServeurWeb::Servir() {
    etat_->Servir();
}
void TServeurWeb::Arreter() {
    etat_->Arreter();
}
