/*
 * Serves the page's files, its JSON commands and its event streams over HTTP, with one thread and
 * one request for each connection. Ecouter must succeed before Servir, which accepts on the
 * calling thread and hands each connection to Traiter. There the request is read, filtered and
 * routed, and the answer written, except for the event stream, which Flux writes itself until the
 * page or the game goes. Arreter comes from another thread: it raises arret_, then stops the I/O
 * contexts so that blocked operations return, and Servir waits for the connections to finish
 * before it returns.
 */
#include "serveur.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <set>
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

// Also the longest a quiet stream goes before it looks at arret_ again.
constexpr auto IntervallePing = 1s;
// Connection threads: each open event stream holds one, the page's requests use
// the rest; past them a new connection waits in the listening queue.
constexpr std::size_t NbFilsHttp = 32;
constexpr std::size_t TailleEntetesMax = 8 * 1024;  // request line and headers together
constexpr auto DelaiLecture = 10s;                  // for a whole request
constexpr auto DelaiEcriture = 5s;                  // for each write
// After a refusal whose request was not read whole, what still comes is read and
// thrown away, within bounds, so that the answer is not lost to a reset of the
// connection (a close with unread bytes sends one).
constexpr std::size_t PurgeMax = 256 * 1024;
constexpr auto DelaiPurge = 1s;
constexpr const char* MessageMoteurArrete =
    "The engine has stopped: start a new game to start a new one";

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

// One accepted connection with its own I/O context: its thread waits on one
// operation at a time, each bounded by the stream's timer.
struct TConnexion {
    // Declared before the stream, which is built on it and must be destroyed first.
    net::io_context Contexte;
    beast::tcp_stream Flux{Contexte};
};

}  // namespace

class TServeurWeb::TEtat {
public:
    TEtat(TOptions options, std::map<std::string, TFichier> fichiers)
        : options_(std::move(options)), fichiers_(std::move(fichiers)) {}

    // Besides opening the socket, this settles the real port and the accepted host names, which
    // Port and Filtrer use later.
    bool Ecouter(std::string& erreur) {
        std::string hote = options_.Hote;
        // The resolver wants an IPv6 address bare: "[::1]" becomes "::1". options_.Hote keeps its
        // brackets for the messages and the host names.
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
            // Drops the socket of a failed earlier try, since an open acceptor cannot be opened
            // again. The error of this close does not matter: the open overwrites it.
            acceptor_.close(ec);
            acceptor_.open(adresse.endpoint().protocol(), ec);
            if (ec) continue;
            // Between open and bind: the socket exists but has no address yet, the moment for
            // options that bearing on the address must precede.
            PlateformeOptionsEcoute(static_cast<std::intptr_t>(acceptor_.native_handle()));
            acceptor_.bind(adresse.endpoint(), ec);
            if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
            if (!ec) break;
        }
        // After the loop, ec is clear if an address was taken; otherwise it holds the failure of
        // the last one tried.
        if (ec) {
            acceptor_.close();
            erreur = options_.Port == 0
                         ? "cannot listen on " + options_.Hote
                         : "cannot listen on " + options_.Hote + " port " +
                               std::to_string(options_.Port) + " (is it in use? try --port)";
            return false;
        }
        // With port 0 the system has chosen one: it is read back so that the printed address and
        // the host check use the real number.
        options_.Port = acceptor_.local_endpoint().port();
        hotes_ = HotesPermis(options_.Hote, options_.Port);
        return true;
    }

    int Port() const { return options_.Port; }

    void Servir() {
        // A thread of its own, because the accept below can block for as long as no one connects.
        // It sees arret_ at most about half a second late, which Servir's final join waits for.
        std::thread nettoyage([this] {
            while (!arret_) {
                std::this_thread::sleep_for(500ms);
                registre_.Nettoyer();
            }
        });
        while (!arret_) {
            {
                std::unique_lock<std::mutex> verrou(verrouConnexions_);
                // The place is awaited before the accept, not after: with 32 connections open, the
                // next one is left in the system's queue. arret_ is in the test so that a full
                // server can still be ended.
                places_.wait(verrou, [&] { return connexions_.size() < NbFilsHttp || arret_; });
            }
            // Shared, because the connection's thread goes on using it after this turn of the loop
            // has ended.
            auto connexion = std::make_shared<TConnexion>();
            // Starts as an error: if the context is stopped before the handler runs, the accept
            // must not pass for a success.
            beast::error_code ec = net::error::operation_aborted;
            // The accept completes on contexte_, but the new socket belongs to the connection's
            // own context, which its thread runs from then on.
            acceptor_.async_accept(connexion->Flux.socket(),
                                   [&ec](beast::error_code e) { ec = e; });
            // A context whose run has ended stays stopped, and the next run would return at once
            // without this.
            contexte_.restart();
            if (arret_) break;  // Arreter's stop may have come before the restart
            contexte_.run();
            if (arret_) break;
            if (ec) {
                // Out of descriptors, a connection reset while queued: the next one.
                std::this_thread::sleep_for(10ms);
                continue;
            }
            std::lock_guard<std::mutex> garde(verrouConnexions_);
            // Arreter raises arret_ before it takes this lock, so either this test sees the flag
            // or Arreter finds the connection in the set and stops it.
            if (arret_) break;
            connexions_.insert(connexion.get());
            std::thread([this, connexion] {
                Traiter(*connexion);
                beast::error_code ignore;
                connexion->Flux.socket().close(ignore);
                std::lock_guard<std::mutex> g(verrouConnexions_);
                connexions_.erase(connexion.get());
                // Notified with the lock held: otherwise Servir could find the set empty, return
                // and let this object be destroyed while the thread was still using places_.
                places_.notify_all();
            }).detach();
        }
        beast::error_code ignore;
        acceptor_.close(ignore);
        {
            // The connection threads are detached and use this object, so this wait takes the
            // place of a join.
            std::unique_lock<std::mutex> verrou(verrouConnexions_);
            places_.wait(verrou, [&] { return connexions_.empty(); });
        }
        nettoyage.join();
        // Ends a game that was still being opened when Arreter closed the others.
        registre_.FermerTout();
    }

    void Arreter() {
        // First of all, so that whatever starts after the stops below sees the flag and gives up
        // by itself.
        arret_ = true;
        // Marks each registered game as ended, which wakes its stream at once rather than at its
        // next ping.
        registre_.FermerTout();
        contexte_.stop();
        std::lock_guard<std::mutex> garde(verrouConnexions_);
        // The pointers are valid under the lock: a thread takes its connection out of the set
        // before letting it go.
        for (TConnexion* c : connexions_) c->Contexte.stop();
        // For a Servir that is waiting for a free place rather than in its accept.
        places_.notify_all();
    }

private:
    // Runs one operation of the connection to its end or its time limit; once the
    // server is ending, none runs any more.
    template <class Lancer>
    beast::error_code Attendre(TConnexion& c, std::chrono::steady_clock::duration delai,
                               Lancer lancer, std::size_t* octets = nullptr) {
        // The value kept when the handler does not run, as when Arreter stops the context: an
        // interrupted operation reads as a failure.
        beast::error_code resultat = net::error::operation_aborted;
        // Before the launch, because the limit applies to operations started after it.
        c.Flux.expires_after(delai);
        // lancer only starts the operation; this handler is called from run below, on the same
        // thread, so it can fill locals by reference.
        lancer([&resultat, octets](beast::error_code ec, std::size_t n) {
            resultat = ec;
            if (octets) *octets = n;
        });
        c.Contexte.restart();
        // Tested after the restart, which could have wiped out a stop from Arreter. A stop that
        // comes later makes run return. Since arret_ is not lowered again, a handler left pending
        // is not run by a later call.
        if (!arret_) c.Contexte.run();
        return resultat;
    }

    bool Ecrire(TConnexion& c, TReponse& res) {
        res.version(11);
        res.keep_alive(false);
        // Needs the final body, since it works out Content-Length from it; keep_alive(false)
        // announces the close that follows each answer.
        res.prepare_payload();
        return !Attendre(c, DelaiEcriture,
                         [&](auto fin) { http::async_write(c.Flux, res, std::move(fin)); });
    }

    // What a client still sends after its refusal, read and thrown away.
    void Purger(TConnexion& c) {
        beast::error_code ec;
        // Closing the sending side tells the client that the answer is complete while its own
        // bytes can still be read.
        c.Flux.socket().shutdown(tcp::socket::shutdown_send, ec);
        char tampon[16 * 1024];
        // The total is tested before each read, so the last one may go past the cap by up to a
        // buffer. The end of the client's data, an error or a second of silence ends the loop
        // sooner.
        for (std::size_t total = 0; total < PurgeMax;) {
            std::size_t n = 0;
            if (Attendre(
                    c, DelaiPurge,
                    [&](auto fin) { c.Flux.async_read_some(net::buffer(tampon), std::move(fin)); },
                    &n))
                break;
            total += n;
        }
    }

    // One request a connection: the rest of a body refused past the cap is never
    // read, and must never be taken for the next request.
    void Traiter(TConnexion& c) {
        beast::flat_buffer tampon;
        http::request_parser<http::string_body> analyseur;
        // Both limits are set before the read, so that an oversized request fails during it
        // instead of being stored whole.
        analyseur.header_limit(TailleEntetesMax);
        analyseur.body_limit(TailleRequeteMax);
        const beast::error_code ec = Attendre(c, DelaiLecture, [&](auto fin) {
            http::async_read(c.Flux, tampon, analyseur, std::move(fin));
        });
        TReponse res;
        if (ec) {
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
            // If the refusal could not be written, there is no answer to protect, hence no purge.
            if (Ecrire(c, res)) Purger(c);
            return;
        }
        // A reference into the parser, which has to live until the answer is done.
        const TRequete& req = analyseur.get();
        try {
            if (Router(c, req, res)) return;  // the event stream, already written
        } catch (const std::exception&) {
            // A route may have filled part of the answer before it threw: its headers and body are
            // dropped, not mixed with the error.
            res = TReponse();
            Refuser(res, 500, "Internal error: the request was not carried out");
        }
        if (Ecrire(c, res)) {
            beast::error_code ignore;
            c.Flux.socket().shutdown(tcp::socket::shutdown_send, ignore);
        }
    }

    // Requests for another host name (DNS rebinding) or from another site's page
    // are refused before any route sees them.
    bool Filtrer(const TRequete& req, TReponse& res) {
        // Every Host line is collected, because indexing the request by field would give the first
        // one only and hide a duplicate.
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
            // A plain HTML form cannot send this type, and a script from another site must first
            // ask with an OPTIONS request, which is refused with 405 above.
            if (!EstTypeJson(std::string(req[http::field::content_type]))) {
                Refuser(res, 415, "The body must be JSON (Content-Type: application/json)");
                return false;
            }
        }
        return true;
    }

    // The answer to one request in res; true when the route has written its own
    // (the event stream).
    bool Router(TConnexion& c, const TRequete& req, TReponse& res) {
        if (!Filtrer(req, res)) return false;
        std::string chemin;
        // The routes and the file lookup both work on the decoded path, so that they cannot read
        // the same target in two ways.
        if (!DecoderChemin(std::string_view(req.target().data(), req.target().size()), chemin)) {
            Refuser(res, 400, "Malformed request");
            return false;
        }
        const bool get = req.method() == http::verb::get;
        // Static, so compiled once. The id has the exact form that NouvelIdentifiant makes, and
        // regex_match wants the whole path to fit.
        static const std::regex motifPartie(
            "/api/games/([0-9a-f]{32})/(events|new|search|stop|close)");
        std::smatch m;
        const bool partie = std::regex_match(chemin, m, motifPartie);
        const std::string id = partie ? m[1].str() : "", action = partie ? m[2].str() : "";

        if (get && chemin == "/api/status") {
            Repondre(res, 200, {{"games", registre_.Nombre()}, {"limit", NbPartiesMax}});
        } else if (get && action == "events") {
            return Flux(c, id, res);
        } else if (get) {
            // Other GET paths are looked up as files, so a GET on a command such as ".../stop"
            // ends as a 404.
            Fichier(chemin, res);
        } else if (chemin == "/api/games" || (partie && action != "events")) {
            json corps;
            std::string erreur;
            // The body is checked even for a new game and for close, which take nothing from it: a
            // POST that LireCorps refuses gets a 400 and changes nothing.
            if (!LireCorps(req.body(), corps, erreur)) {
                Refuser(res, 400, erreur);
            } else if (!partie) {
                NouvellePartie(res);
            } else if (action == "close") {
                // An unknown id is no error for Fermer, so a close sent twice, or after the stream
                // has already ended the game, still gets 200.
                registre_.Fermer(id);
                Repondre(res, 200, json::object());
            } else {
                Commande(id, action, corps, res);
            }
        } else {
            Refuser(res, 404, "Not found: this server has no such address");
        }
        return false;
    }

    void Fichier(const std::string& chemin, TReponse& res) {
        const auto f = fichiers_.find(chemin == "/" ? "/index.html" : chemin);
        if (f == fichiers_.end()) {
            Refuser(res, 404, "Not found: this server has no such file");
            return;
        }
        res.result(http::status::ok);
        // The browser may keep a copy but must ask again before using it, so files changed between
        // two runs of the server are picked up.
        res.set(http::field::cache_control, "no-cache");
        // Holds the browser to the declared type, instead of guessing another from the content.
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
            // 503 when live engines fill all the places, 502 for the other failures, such as an
            // engine that does not start.
            Refuser(res, registre_.NombreEnVie() >= NbPartiesMax ? 503 : 502, erreur);
            return;
        }
        Repondre(res, 200, {{"game", partie->Id}, {"engine", partie->Moteur.Nom()}});
    }

    // A command of the page on its game. A refusal that leaves the engine
    // running is a 400; one because the engine has stopped is a 410.
    void Commande(const std::string& id, const std::string& action, const json& corps,
                  TReponse& res) {
        const auto partie = registre_.Trouver(id);
        if (!partie) {
            Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
            return;
        }
        // Held for the whole command, waits on the engine included, so two requests for one game
        // follow each other. The shared pointer keeps the game in being even if it is closed
        // meanwhile.
        std::lock_guard<std::mutex> garde(partie->VerrouCommandes);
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
            // The order matters: nothing reaches the engine until both readers have accepted the
            // body. recherche goes in as the page's number, or 0 for none, and comes back as the
            // one used.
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
    // page's heartbeat: a ping goes out every second, and once a write fails the
    // page has gone and its game and engine are ended.
    bool Flux(TConnexion& c, const std::string& id, TReponse& res) {
        const auto partie = registre_.Trouver(id);
        if (!partie) {
            Refuser(res, 404, "No such game: it has ended (reload the page for a new one)");
            return false;
        }
        {
            std::lock_guard<std::mutex> garde(partie->VerrouFile);
            if (partie->FluxOuvert) {
                Refuser(res, 409, "This game is already shown in another page");
                return false;
            }
            // Tested and set under one lock, so of two requests at once only one gets the stream.
            // It is not cleared afterwards, because the end of the stream closes the game; it also
            // takes the game out of Nettoyer's reach.
            partie->FluxOuvert = true;
        }
        // Goes through the queue like any event, so it comes after those the engine produced
        // before the page was listening.
        partie->Publier({{"type", "ready"}, {"engine", partie->Moteur.Nom()}});
        http::response<http::empty_body> tete{http::status::ok, 11};
        tete.set(http::field::content_type, "text/event-stream");
        tete.set(http::field::cache_control, "no-cache");
        tete.keep_alive(false);
        // The length of the stream is not known in advance, so the body goes out in chunks. The
        // serializer writes the header alone, and the loop below makes the chunks by hand.
        tete.chunked(true);
        http::response_serializer<http::empty_body> serialiseur{tete};
        bool ouvert = !Attendre(c, DelaiEcriture, [&](auto fin) {
            http::async_write_header(c.Flux, serialiseur, std::move(fin));
        });
        while (ouvert) {
            std::deque<std::string> lot;
            {
                std::unique_lock<std::mutex> verrou(partie->VerrouFile);
                partie->Signal.wait_for(verrou, IntervallePing, [&] {
                    return !partie->File.empty() || partie->Finie || arret_;
                });
                // Events still in the queue are dropped here: the game is over or the server is
                // ending.
                if (partie->Finie || arret_) break;
                // Takes the whole queue in one step, so that the lock is free during the write.
                // That write may last five seconds, and Publier needs the lock on the engine's
                // reading thread.
                lot.swap(partie->File);
            }
            std::string texte;
            // dump escapes line breaks, so an event fits on one data line; the blank line ends it.
            // Several waiting events leave in one chunk.
            for (const std::string& e : lot) texte += "data: " + e + "\n\n";
            // The wait ran out with nothing to send. A line that starts with a colon is a comment
            // in this format, which the browser ignores.
            if (texte.empty()) texte = ": ping\n\n";
            ouvert = !Attendre(c, DelaiEcriture, [&](auto fin) {
                // The chunk refers to texte without copying it, which works because Attendre does
                // not return before the write is over or abandoned.
                net::async_write(c.Flux, http::make_chunk(net::buffer(texte)), std::move(fin));
            });
        }
        // The closing chunk is for a stream ended from this side; after a failed write there is no
        // one to send it to.
        if (ouvert)
            Attendre(c, DelaiEcriture, [&](auto fin) {
                net::async_write(c.Flux, http::make_chunk_last(), std::move(fin));
            });
        // Takes the game out of the registry. The engine itself ends when the last shared pointer
        // goes, which may be the one held here.
        registre_.Fermer(partie->Id);
        // True even if the header could not be written: Traiter must not add an ordinary answer to
        // this connection.
        return true;
    }

    TOptions options_;
    const std::map<std::string, TFichier> fichiers_;
    std::vector<std::string> hotes_;
    // Declared before the acceptor, which is built on it and has to be destroyed first.
    net::io_context contexte_;  // the listening socket's
    tcp::acceptor acceptor_{contexte_};
    TRegistre registre_;
    std::atomic<bool> arret_{false};
    std::mutex verrouConnexions_;  // guards connexions_
    std::condition_variable places_;
    // Plain pointers that own nothing: each connection belongs to its thread, which removes the
    // entry before it releases the object.
    std::set<TConnexion*> connexions_;
};

TServeurWeb::TServeurWeb(TOptions options, std::map<std::string, TFichier> fichiers)
    : etat_(std::make_unique<TEtat>(std::move(options), std::move(fichiers))) {}
// Defined here, where TEtat is complete, as the unique_ptr needs in order to delete it.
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
