// The inside of skarvolin-web's server, shared by its files alone: serveur.cpp
// (listening and connections), routage.cpp (routing and the HTTP checks),
// api_parties.cpp (the game API) and flux.cpp (the event streams).
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "parties.h"
#include "serveur.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using nlohmann::json;

inline constexpr std::chrono::seconds IntervallePing{1};
// Open connections at once, whatever they do; past them the oldest idle one is
// closed to make room (an idle one is still to send its request).
inline constexpr std::size_t NbConnexionsMax = 256;
inline constexpr std::size_t TailleEntetesMax = 8 * 1024;  // request line and headers together
inline constexpr std::chrono::seconds DelaiLecture{10};    // for a whole request
inline constexpr std::chrono::seconds DelaiEcriture{5};    // for each write
// After a refusal whose request was not read whole, what still comes is read and
// thrown away until the client stops sending (or closes), so that the answer is
// not lost to a reset of the connection: a close with unread bytes sends one, and
// the client's system then drops the answer it has not yet handed over. Bounded
// in time rather than in bytes: a client that sends on regardless of the answer
// is cut after PurgeDuree.
inline constexpr std::size_t TaillePurge = 16 * 1024;  // bytes read at a time
inline constexpr std::chrono::seconds DelaiPurge{1};   // of silence ends it
inline constexpr std::chrono::seconds PurgeDuree{3};   // at most, in all
inline constexpr std::chrono::milliseconds IntervalleNettoyage{500};  // games whose page never listened
// The threads that wait on engines (a game's commands one at a time, and the
// starts of new games): as many as there can be engines, twice over.
inline constexpr std::size_t NbFilsMoteurs = 2 * NbPartiesMax;

using TRequete = http::request<http::string_body>;
using TReponse = http::response<http::string_body>;

// An answer of JSON, and a refusal with its reason ({"error": message}).
void Repondre(TReponse& res, int statut, const json& corps);
void Refuser(TReponse& res, int statut, const std::string& message);

// Where a connection is. Only an idle one may be closed to make room.
enum class EEtat {
    Attente,  // idle: its request still to come, or the rest of a refused one
    Occupee,  // its request being carried out, or its answer written
    Flux,     // an event stream
    Fermee,   // closed to make room, or the server is ending
};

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

    bool Ecouter(std::string& erreur);
    int Port() const { return options_.Port; }

    void Servir();
    void Arreter();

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

    void Tourner();
    void Accepter();
    void Accepte(beast::error_code ec, tcp::socket socket);

    // A new connection takes its place among the open ones; past the cap, the
    // oldest idle one gives up its own (the new one goes when none is idle).
    void Ouvrir(tcp::socket socket);

    // With verrouConnexions_ held: the oldest idle connection but sauf, marked
    // closed, or null.
    TPtr PlusAncienneInactive(const TConnexion& sauf);

    // From the connection's destructor, on whatever thread held it last.
    void Oublier(TConnexion& c);
    std::size_t NombreConnexions();

    // Moves the connection on, unless it has been closed from elsewhere.
    bool Passer(TConnexion& c, EEtat etat);

    // On the connection's strand: every operation under way ends at once.
    static void Fermer(TConnexion& c);

    // Games whose page never listened are ended; the strands of ended games go.
    void Nettoyage();

    // One request a connection: the rest of a body refused past the cap is never
    // read, and must never be taken for the next request.
    void Lire(const TPtr& c);
    void Traiter(const TPtr& c, beast::error_code ec);
    void Ecrire(const TPtr& c, TReponse res, bool purger = false);

    // What a client still sends after its refusal, read and thrown away.
    void Purger(const TPtr& c, std::chrono::steady_clock::time_point fin);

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
    TFilePartie FileDe(const std::string& id);

    // Requests for another host name (DNS rebinding) or from another site's page
    // are refused before any route sees them.
    bool Filtrer(const TRequete& req, TReponse& res);

    // The answer to one request: at once from the reactor for the page's files
    // and the status, from the engines' pool for anything that reaches a game.
    void Router(const TPtr& c);
    void Fichier(const std::string& chemin, TReponse& res);
    void NouvellePartie(TReponse& res);

    // A command of the page on its game, on the game's strand. A refusal that leaves the engine
    // running is a 400; one because the engine has stopped is a 410.
    void Commande(const std::string& id, const std::string& action, const json& corps,
                  TReponse& res);

    // The page's event stream (server-sent events, chunked). It doubles as the
    // page's heartbeat: a write goes out every second (a ping when no event has
    // come), and once a write fails the page has gone and its game and engine are
    // ended. Opened on the game's strand, written on the connection's.
    void OuvrirFlux(const TPtr& c, const std::string& id);

    // The game, its stream now taken by c, with its ready event queued; else
    // null and the refusal in res.
    std::shared_ptr<TPartie> PreparerFlux(const TPtr& c, const std::string& id, TReponse& res);
    void DebuterFlux(const TPtr& c, std::shared_ptr<TPartie> partie);

    // After each write, and at the end of each wait: what has come is written,
    // else a ping once the second is over, else the wait goes on.
    void SuiteFlux(const TPtr& c);

    // The stream's end (its last chunk first when the game ended while the page
    // still listens): its game is ended on the engines' pool, where its engine
    // is waited for.
    void FinFlux(const TPtr& c, bool dernier);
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
