#include "serveur.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "parties.h"
#include "platform/reseau.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto IntervallePing = 1s;
// Open connections at once, whatever they do; past them the oldest idle one is
// closed to make room (an idle one is still to send its request).
constexpr std::size_t NbConnexionsMax = 256;
constexpr std::size_t TailleEntetesMax = 8 * 1024;  // request line and headers together
constexpr auto DelaiLecture = 10s;                  // for a whole request
constexpr auto DelaiEcriture = 5s;                  // for each write
// After a refusal whose request was not read whole, what still comes is read and
// thrown away until the client stops sending (or closes), so that the answer is
// not lost to a reset of the connection: a close with unread bytes sends one, and
// the client's system then drops the answer it has not yet handed over. Bounded
// in time rather than in bytes: a client that sends on regardless of the answer
// is cut after PurgeDuree.
constexpr std::size_t TaillePurge = 16 * 1024;  // bytes read at a time
constexpr auto DelaiPurge = 1s;                 // of silence ends it
constexpr auto PurgeDuree = 3s;                 // at most, in all
constexpr auto IntervalleNettoyage = 500ms;  // games whose page never listened
// The threads that wait on engines (a game's commands one at a time, and the
// starts of new games): as many as there can be engines, twice over.
constexpr std::size_t NbFilsMoteurs = 2 * NbPartiesMax;
constexpr const char* MessageMoteurArrete =
    "The engine has stopped: start a new game to start a new one";

// The sockets' threads: a few, whatever the machine; none ever waits on anything
// but the sockets.
unsigned NbFilsReseau() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

using TRequete = http::request<http::string_body>;
using TReponse = http::response<http::string_body>;

void Repondre(TReponse& res, int statut, const json& corps) {
    res.result(static_cast<unsigned>(statut));
    res.set(http::field::content_type, "application/json");
    res.body() = corps.dump();
}

void Refuser(TReponse& res, int statut, const std::string& message) {
    Repondre(res, statut, {{"error", message}});
}

// Where a connection is. Only an idle one may be closed to make room.
enum class EEtat {
    Attente,  // idle: its request still to come, or the rest of a refused one
    Occupee,  // its request being carried out, or its answer written
    Flux,     // an event stream
    Fermee,   // closed to make room, or the server is ending
};

}  // namespace

// One io_context runs every socket on a few threads. Each connection is a chain
// of asynchronous operations on its own strand, each bounded by its stream's
// timer: an idle or slow client holds a socket and a few small buffers, never a
// thread. Whatever may wait on an engine runs on a pool of its own, each game's
// commands in order on a strand of that pool, and its answer comes back to the
// connection's strand.
class TServeurWeb::TEtat {
public:
    TEtat(TOptions options, std::map<std::string, TFichier> fichiers)
        : options_(std::move(options)), fichiers_(std::move(fichiers)) {}

    bool Ecouter(std::string& erreur) {
        std::string hote = options_.Hote;
        if (hote.size() > 2 && hote.front() == '[' && hote.back() == ']')
            hote = hote.substr(1, hote.size() - 2);
        beast::error_code ec;
        tcp::resolver resolveur(contexte_);
        const auto adresses = resolveur.resolve(hote, std::to_string(options_.Port),
                                                tcp::resolver::numeric_service, ec);
        if (ec || adresses.empty()) {
            erreur = "cannot listen on " + options_.Hote + ": no such address";
            return false;
        }
        // The first address that takes the socket, as a server's usual loop does.
        for (const auto& adresse : adresses) {
            acceptor_.close(ec);
            acceptor_.open(adresse.endpoint().protocol(), ec);
            if (ec) continue;
            PlateformeOptionsEcoute(static_cast<std::intptr_t>(acceptor_.native_handle()));
            acceptor_.bind(adresse.endpoint(), ec);
            if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
            if (!ec) break;
        }
        if (ec) {
            acceptor_.close();
            erreur = options_.Port == 0
                         ? "cannot listen on " + options_.Hote
                         : "cannot listen on " + options_.Hote + " port " +
                               std::to_string(options_.Port) + " (is it in use? try --port)";
            return false;
        }
        options_.Port = acceptor_.local_endpoint().port();
        hotes_ = HotesPermis(options_.Hote, options_.Port);
        return true;
    }

    int Port() const { return options_.Port; }

    void Servir() {
        if (!arret_) {
            Accepter();
            Nettoyage();
        }
        // Once the listening socket is closed and every connection has ended
        // (and with it the engine work it waited for), the context runs out of
        // work and its threads return.
        std::vector<std::thread> fils;
        for (unsigned i = 1; i < NbFilsReseau(); ++i) fils.emplace_back([this] { Tourner(); });
        Tourner();
        for (std::thread& f : fils) f.join();
        registre_.FermerTout();
        moteurs_.join();
        std::lock_guard<std::mutex> fin(verrouArret_);  // Arreter has done
    }

    void Arreter() {
        std::lock_guard<std::mutex> fin(verrouArret_);
        arret_ = true;
        net::post(acceptor_.get_executor(), [this] {
            beast::error_code ignore;
            acceptor_.close(ignore);
            pause_.cancel();
            nettoyage_.cancel();
        });
        std::vector<std::shared_ptr<TConnexion>> ouvertes;
        {
            std::lock_guard<std::mutex> garde(verrouConnexions_);
            for (TConnexion* c : connexions_) {
                c->Etat = EEtat::Fermee;
                if (auto tenue = c->weak_from_this().lock()) ouvertes.push_back(std::move(tenue));
            }
        }
        for (const auto& c : ouvertes) net::post(c->Flux.get_executor(), [c] { Fermer(*c); });
        registre_.FermerTout();
    }

private:
    struct TConnexion : std::enable_shared_from_this<TConnexion> {
        TConnexion(TEtat& serveur, tcp::socket socket)
            : Serveur(serveur), Flux(std::move(socket)), Minuteur(Flux.get_executor()) {}
        ~TConnexion() { Serveur.Oublier(*this); }
        TConnexion(const TConnexion&) = delete;
        TConnexion& operator=(const TConnexion&) = delete;

        TEtat& Serveur;
        beast::tcp_stream Flux;  // its executor: the connection's strand
        beast::flat_buffer Tampon;
        std::optional<http::request_parser<http::string_body>> Analyseur;
        TReponse Reponse;
        // The event stream: its game, the head and the text being written, and
        // the timer of the second between writes (woken early by an event).
        std::shared_ptr<TPartie> Partie;
        std::optional<http::response<http::empty_body>> Tete;
        std::optional<http::response_serializer<http::empty_body>> Serialiseur;
        std::string Texte;
        net::steady_timer Minuteur;
        bool PingDu = false;
        // Under the server's verrouConnexions_ (Etat is also read without it).
        std::atomic<EEtat> Etat{EEtat::Attente};
        bool Inscrite = false;
        std::list<TConnexion*>::iterator Place;
    };
    using TPtr = std::shared_ptr<TConnexion>;
    using TFilePartie = net::strand<net::thread_pool::executor_type>;

    // ---- The sockets' threads ----------------------------------------------

    void Tourner() {
        for (;;) {
            try {
                contexte_.run();
                return;
            } catch (const std::exception&) {
                // What one handler could not do (out of memory) ends its
                // connection alone; the others go on.
            }
        }
    }

    void Accepter() {
        acceptor_.async_accept(
            net::make_strand(contexte_),
            [this](beast::error_code ec, tcp::socket socket) { Accepte(ec, std::move(socket)); });
    }

    void Accepte(beast::error_code ec, tcp::socket socket) {
        if (arret_) return;
        if (ec) {
            // Out of descriptors, a connection reset while queued: the next one a
            // little later.
            pause_.expires_after(10ms);
            pause_.async_wait([this](beast::error_code e) {
                if (!e && !arret_) Accepter();
            });
            return;
        }
        Ouvrir(std::move(socket));
        Accepter();
    }

    // A new connection takes its place among the open ones; past the cap, the
    // oldest idle one gives up its own (the new one goes when none is idle).
    void Ouvrir(tcp::socket socket) {
        auto c = std::make_shared<TConnexion>(*this, std::move(socket));
        TPtr evincee;
        bool garder = false;
        {
            std::lock_guard<std::mutex> garde(verrouConnexions_);
            if (arret_) return;
            c->Place = connexions_.insert(connexions_.end(), c.get());
            c->Inscrite = true;
            if (connexions_.size() <= NbConnexionsMax) {
                garder = true;
            } else {
                evincee = PlusAncienneInactive(*c);
                garder = evincee != nullptr;
            }
        }
        if (evincee) net::post(evincee->Flux.get_executor(), [evincee] { Fermer(*evincee); });
        if (garder) net::dispatch(c->Flux.get_executor(), [this, c] { Lire(c); });
    }

    // With verrouConnexions_ held: the oldest idle connection but sauf, marked
    // closed, or null.
    TPtr PlusAncienneInactive(const TConnexion& sauf) {
        for (TConnexion* c : connexions_) {
            if (c == &sauf || c->Etat != EEtat::Attente) continue;
            TPtr tenue = c->weak_from_this().lock();
            if (!tenue) continue;  // already ending
            c->Etat = EEtat::Fermee;
            return tenue;
        }
        return nullptr;
    }

    // From the connection's destructor, on whatever thread held it last.
    void Oublier(TConnexion& c) {
        std::lock_guard<std::mutex> garde(verrouConnexions_);
        if (c.Inscrite) connexions_.erase(c.Place);
    }

    std::size_t NombreConnexions() {
        std::lock_guard<std::mutex> garde(verrouConnexions_);
        return connexions_.size();
    }

    // Moves the connection on, unless it has been closed from elsewhere.
    bool Passer(TConnexion& c, EEtat etat) {
        std::lock_guard<std::mutex> garde(verrouConnexions_);
        if (c.Etat == EEtat::Fermee) return false;
        c.Etat = etat;
        return true;
    }

    // On the connection's strand: every operation under way ends at once.
    static void Fermer(TConnexion& c) {
        c.Flux.close();
        c.Minuteur.cancel();
    }

    // Games whose page never listened are ended; the strands of ended games go.
    void Nettoyage() {
        nettoyage_.expires_after(IntervalleNettoyage);
        nettoyage_.async_wait([this](beast::error_code ec) {
            if (ec || arret_) return;
            Confier(moteurs_.get_executor(), [this] {
                registre_.Nettoyer();
                std::lock_guard<std::mutex> garde(verrouFiles_);
                for (auto f = files_.begin(); f != files_.end();)
                    f = registre_.Existe(f->first) ? std::next(f) : files_.erase(f);
            });
            Nettoyage();
        });
    }

    // One request a connection: the rest of a body refused past the cap is never
    // read, and must never be taken for the next request.
    void Lire(const TPtr& c) {
        c->Analyseur.emplace();
        c->Analyseur->header_limit(TailleEntetesMax);
        c->Analyseur->body_limit(TailleRequeteMax);
        c->Flux.expires_after(DelaiLecture);
        http::async_read(c->Flux, c->Tampon, *c->Analyseur,
                         [this, c](beast::error_code ec, std::size_t) { Traiter(c, ec); });
    }

    void Traiter(const TPtr& c, beast::error_code ec) {
        if (!Passer(*c, EEtat::Occupee)) return;
        if (ec) {
            TReponse res;
            if (ec == http::error::body_limit)
                Refuser(
                    res, 413,
                    "Request too large: at most " + std::to_string(TailleRequeteMax) + " bytes");
            else if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
                Refuser(res, 431, "Request headers too large");
            else if (ec == http::error::end_of_stream || ec == net::error::eof ||
                     ec == beast::error::timeout || ec == net::error::operation_aborted ||
                     ec == net::error::connection_reset)
                return;  // nothing to answer, or no one to answer
            else
                Refuser(res, 400, "Malformed request");
            Ecrire(c, std::move(res), true);
            return;
        }
        try {
            Router(c);
        } catch (const std::exception&) {
            TReponse res;
            Refuser(res, 500, "Internal error: the request was not carried out");
            Ecrire(c, std::move(res));
        }
    }

    void Ecrire(const TPtr& c, TReponse res, bool purger = false) {
        c->Reponse = std::move(res);
        c->Reponse.version(11);
        c->Reponse.keep_alive(false);
        c->Reponse.prepare_payload();
        c->Flux.expires_after(DelaiEcriture);
        http::async_write(c->Flux, c->Reponse,
                          [this, c, purger](beast::error_code ec, std::size_t) {
                              if (ec) return;
                              beast::error_code ignore;
                              c->Flux.socket().shutdown(tcp::socket::shutdown_send, ignore);
                              if (purger) Purger(c, std::chrono::steady_clock::now() + PurgeDuree);
                          });
    }

    // What a client still sends after its refusal, read and thrown away.
    void Purger(const TPtr& c, std::chrono::steady_clock::time_point fin) {
        const auto maintenant = std::chrono::steady_clock::now();
        if (maintenant >= fin || !Passer(*c, EEtat::Attente)) return;
        c->Tampon.clear();
        c->Flux.expires_at(std::min(maintenant + DelaiPurge, fin));
        c->Flux.async_read_some(c->Tampon.prepare(TaillePurge),
                                [this, c, fin](beast::error_code ec, std::size_t) {
                                    if (!ec) Purger(c, fin);
                                });
    }

    // ---- The engines' threads ----------------------------------------------

    // Runs travail on the engines' pool (or one of its strands).
    template <class Executeur, class Travail>
    static void Confier(const Executeur& executeur, Travail travail) {
        net::post(executeur, [travail = std::move(travail)]() mutable {
            try {
                travail();
            } catch (const std::exception&) {
                // Out of memory: this piece of work is lost, not the server.
            }
        });
    }

    // The answer made by travail(res) on the engines' pool, then written on the
    // connection's strand. The context is kept running until it is back.
    template <class Executeur, class Travail>
    void Travailler(const TPtr& c, const Executeur& executeur, Travail travail) {
        Confier(executeur, [this, c, travail = std::move(travail),
                            garde = net::make_work_guard(contexte_)]() mutable {
            TReponse res;
            try {
                travail(res);
            } catch (const std::exception&) {
                res = TReponse();
                Refuser(res, 500, "Internal error: the request was not carried out");
            }
            net::post(c->Flux.get_executor(),
                      [this, c, res = std::move(res)]() mutable { Ecrire(c, std::move(res)); });
        });
    }

    // The strand of a game's commands: they reach its engine one at a time, in
    // the order they came.
    TFilePartie FileDe(const std::string& id) {
        std::lock_guard<std::mutex> garde(verrouFiles_);
        auto f = files_.find(id);
        if (f == files_.end()) f = files_.emplace(id, net::make_strand(moteurs_)).first;
        return f->second;
    }

    // Requests for another host name (DNS rebinding) or from another site's page
    // are refused before any route sees them.
    bool Filtrer(const TRequete& req, TReponse& res) {
        std::vector<std::string> entetes;
        const auto [premier, dernier] = req.equal_range(http::field::host);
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
    void Router(const TPtr& c) {
        TRequete& req = c->Analyseur->get();
        TReponse res;
        if (!Filtrer(req, res)) return Ecrire(c, std::move(res));
        std::string chemin;
        if (!DecoderChemin(std::string_view(req.target().data(), req.target().size()), chemin)) {
            Refuser(res, 400, "Malformed request");
            return Ecrire(c, std::move(res));
        }
        const bool get = req.method() == http::verb::get;
        static const std::regex motifPartie(
            "/api/games/([0-9a-f]{32})/(events|new|search|stop|close)");
        std::smatch m;
        const bool partie = std::regex_match(chemin, m, motifPartie);
        const std::string id = partie ? m[1].str() : "", action = partie ? m[2].str() : "";
        const bool existe = partie && registre_.Existe(id);

        if (get && chemin == "/api/status") {
            Repondre(res, 200,
                     {{"games", registre_.Nombre()},
                      {"limit", NbPartiesMax},
                      {"connections", NombreConnexions()},
                      {"connectionLimit", NbConnexionsMax}});
        } else if (get && action == "events") {
            if (existe) return OuvrirFlux(c, id);
            Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
        } else if (get) {
            Fichier(chemin, res);
        } else if (chemin == "/api/games" || (partie && action != "events")) {
            auto travail = [this, partie, id, action,
                            texte = std::move(req.body())](TReponse& reponse) {
                json corps;
                std::string erreur;
                if (!LireCorps(texte, corps, erreur)) {
                    Refuser(reponse, 400, erreur);
                } else if (!partie) {
                    NouvellePartie(reponse);
                } else if (action == "close") {
                    registre_.Fermer(id);
                    Repondre(reponse, 200, json::object());
                } else {
                    Commande(id, action, corps, reponse);
                }
            };
            if (existe)
                Travailler(c, FileDe(id), std::move(travail));
            else
                Travailler(c, moteurs_.get_executor(), std::move(travail));
            return;
        } else {
            Refuser(res, 404, "Not found: this server has no such address");
        }
        Ecrire(c, std::move(res));
    }

    void Fichier(const std::string& chemin, TReponse& res) {
        const auto f = fichiers_.find(chemin == "/" ? "/index.html" : chemin);
        if (f == fichiers_.end()) {
            Refuser(res, 404, "Not found: this server has no such file");
            return;
        }
        res.result(http::status::ok);
        res.set(http::field::cache_control, "no-cache");
        res.set("X-Content-Type-Options", "nosniff");
        // The page loads nothing from elsewhere, and no other site may frame it.
        res.set("Content-Security-Policy",
                "default-src 'self'; style-src 'self' 'unsafe-inline'; "
                "img-src 'self' data:; frame-ancestors 'none'");
        res.set(http::field::content_type, f->second.Type);
        res.body() = f->second.Contenu;
    }

    void NouvellePartie(TReponse& res) {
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
    void Commande(const std::string& id, const std::string& action, const json& corps,
                  TReponse& res) {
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

    // The page's event stream (server-sent events, chunked). It doubles as the
    // page's heartbeat: a write goes out every second (a ping when no event has
    // come), and once a write fails the page has gone and its game and engine are
    // ended. Opened on the game's strand, written on the connection's.
    void OuvrirFlux(const TPtr& c, const std::string& id) {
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
    std::shared_ptr<TPartie> PreparerFlux(const TPtr& c, const std::string& id, TReponse& res) {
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

    void DebuterFlux(const TPtr& c, std::shared_ptr<TPartie> partie) {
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
    void SuiteFlux(const TPtr& c) {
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
    void FinFlux(const TPtr& c, bool dernier) {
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

    TOptions options_;
    const std::map<std::string, TFichier> fichiers_;
    std::vector<std::string> hotes_;
    std::atomic<bool> arret_{false};
    std::mutex verrouArret_;  // held by Arreter throughout
    // Declared in the order they depend on one another: each outlives what
    // follows it (the games outlive the work that holds them, the list of
    // connections the connections, the pool its strands, and the reactor goes
    // first, with any handler still queued in it).
    TRegistre registre_;
    std::mutex verrouConnexions_;        // guards connexions_ and each one's Etat and Place
    std::list<TConnexion*> connexions_;  // every open connection, oldest first
    net::thread_pool moteurs_{NbFilsMoteurs};
    std::mutex verrouFiles_;  // guards files_
    std::map<std::string, TFilePartie> files_;
    net::io_context contexte_;
    tcp::acceptor acceptor_{net::make_strand(contexte_)};
    net::steady_timer pause_{acceptor_.get_executor()};      // before accepting again
    net::steady_timer nettoyage_{acceptor_.get_executor()};  // the next clean-up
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
