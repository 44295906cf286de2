// skarvolin-web: a local web server that shows a board in the browser and runs
// one engine child per open page, as a chess interface does.
//
//   skarvolin-web [--port N] [--host ADDRESS [--allow-remote]] [--engine PATH]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur_uci.h"
#include "platform/processus.h"
#include "platform/reseau.h"
#include "regles.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// ---- Limits -----------------------------------------------------------------

constexpr int PortParDefaut = 8080;
constexpr size_t NbPartiesMax = 4;              // engine processes at once
constexpr size_t TailleRequeteMax = 64 * 1024;  // bytes of a request body
constexpr size_t LongueurFenMax = 100;
constexpr int EloMin = 1000, EloMax = 2600;           // the engine's UCI_Elo range
constexpr int LignesMax = 5;                          // lines an analysis shows
constexpr long long TempsMaxMs = 24LL * 3600 * 1000;  // bound on a clock value
constexpr size_t NbEvenementsMax = 2000;  // events waiting for a slow page; older ones go
constexpr auto IntervallePing = std::chrono::seconds(1);
constexpr auto DelaiPremierFlux = std::chrono::seconds(10);  // a page must listen by then
// HTTP threads: each open event stream holds one, the page's requests use the rest.
constexpr size_t NbFilsHttp = 32;
constexpr const char* DossierFichiers = "skarvolin-web-files";
constexpr const char* MessageMoteurArrete =
    "The engine has stopped: start a new game to start a new one";

// ---- The page's own files ---------------------------------------------------

struct TFichier {
    std::string Contenu;
    std::string Type;
};

std::string TypeDe(const fs::path& p) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"}};
    const auto t = types.find(p.extension().string());
    return t == types.end() ? "application/octet-stream" : t->second;
}

// Every regular file under the root, read once at start-up and looked up by its
// exact request path: no request can name anything else (no "..", no links).
std::map<std::string, TFichier> ChargerFichiers(const fs::path& racine) {
    std::map<std::string, TFichier> fichiers;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(racine)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::ifstream flux(e.path(), std::ios::binary);
        std::ostringstream contenu;
        contenu << flux.rdbuf();
        const std::string chemin = "/" + fs::relative(e.path(), racine).generic_string();
        fichiers[chemin] = TFichier{contenu.str(), TypeDe(e.path())};
    }
    return fichiers;
}

// ---- Games ------------------------------------------------------------------

// One open page: its engine and the events waiting for its stream.
struct TPartie {
    explicit TPartie(std::string id)
        : Id(std::move(id)), Moteur([this](const json& e) { Publier(e); }) {}

    void Publier(const json& evenement) {
        {
            std::lock_guard<std::mutex> garde(VerrouFile);
            File.push_back(evenement.dump());
            while (File.size() > NbEvenementsMax) File.pop_front();
        }
        Signal.notify_all();
    }

    const std::string Id;
    const std::chrono::steady_clock::time_point Creation = std::chrono::steady_clock::now();
    std::mutex VerrouFile;  // guards File, FluxOuvert, Finie
    std::condition_variable Signal;
    std::deque<std::string> File;
    bool FluxOuvert = false;
    bool Finie = false;
    std::mutex VerrouCommandes;  // one command of the page at a time
    TMoteurUci Moteur;           // last: ended first, while the rest still stands
};

class TRegistre {
public:
    // A new game with its engine started, or null with a message.
    std::shared_ptr<TPartie> Ouvrir(const std::string& moteur, std::string& erreur) {
        {
            std::lock_guard<std::mutex> garde(verrou_);
            if (NombreEnVieVerrouille() + enDemarrage_ >= NbPartiesMax) {
                erreur = "Too many games open at once: at most " + std::to_string(NbPartiesMax) +
                         ". Close another page of skarvolin-web and try again.";
                return nullptr;
            }
            ++enDemarrage_;
        }
        std::string id;
        if (!NouvelIdentifiant(id)) {
            std::lock_guard<std::mutex> garde(verrou_);
            --enDemarrage_;
            erreur = "The system gave no random bytes for a game id";
            return nullptr;
        }
        auto partie = std::make_shared<TPartie>(id);
        const bool demarre = partie->Moteur.Demarrer(moteur, erreur);
        std::lock_guard<std::mutex> garde(verrou_);
        --enDemarrage_;
        if (!demarre) return nullptr;
        parties_[partie->Id] = partie;
        return partie;
    }

    std::shared_ptr<TPartie> Trouver(const std::string& id) {
        std::lock_guard<std::mutex> garde(verrou_);
        const auto p = parties_.find(id);
        return p == parties_.end() ? nullptr : p->second;
    }

    // Ends the game and its engine (the engine goes with the last holder).
    void Fermer(const std::string& id) {
        std::shared_ptr<TPartie> partie;
        {
            std::lock_guard<std::mutex> garde(verrou_);
            const auto p = parties_.find(id);
            if (p == parties_.end()) return;
            partie = p->second;
            parties_.erase(p);
        }
        {
            std::lock_guard<std::mutex> garde(partie->VerrouFile);
            partie->Finie = true;
        }
        partie->Signal.notify_all();
    }

    // Games whose page never opened its stream in time.
    void Nettoyer() {
        std::vector<std::string> orphelines;
        {
            std::lock_guard<std::mutex> garde(verrou_);
            const auto maintenant = std::chrono::steady_clock::now();
            for (const auto& [id, partie] : parties_) {
                std::lock_guard<std::mutex> g(partie->VerrouFile);
                if (!partie->FluxOuvert && maintenant - partie->Creation > DelaiPremierFlux)
                    orphelines.push_back(id);
            }
        }
        for (const std::string& id : orphelines) Fermer(id);
    }

    void FermerTout() {
        std::vector<std::string> ids;
        {
            std::lock_guard<std::mutex> garde(verrou_);
            for (const auto& p : parties_) ids.push_back(p.first);
        }
        for (const std::string& id : ids) Fermer(id);
    }

    size_t Nombre() {
        std::lock_guard<std::mutex> garde(verrou_);
        return parties_.size();
    }

    // Games whose engine still runs: a dead engine's page keeps its game (to be
    // told so), but no longer its place among the engines.
    size_t NombreEnVie() {
        std::lock_guard<std::mutex> garde(verrou_);
        return NombreEnVieVerrouille();
    }

private:
    size_t NombreEnVieVerrouille() {
        size_t n = 0;
        for (const auto& p : parties_) n += p.second->Moteur.EnVie() ? 1 : 0;
        return n;
    }

    // 128 bits from the system's random source: an id no other page can guess.
    static bool NouvelIdentifiant(std::string& id) {
        unsigned char octets[16];
        if (!PlateformeOctetsAleatoires(octets, sizeof octets)) return false;
        static const char* chiffres = "0123456789abcdef";
        id.clear();
        for (unsigned char o : octets) {
            id += chiffres[o >> 4];
            id += chiffres[o & 15];
        }
        return true;
    }

    std::mutex verrou_;
    std::map<std::string, std::shared_ptr<TPartie>> parties_;
    size_t enDemarrage_ = 0;
};

// ---- What the page sends ----------------------------------------------------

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

// The request body as a JSON object, or a 400 answer.
bool LireCorps(const std::string& texte, httplib::Response& res, json& corps) {
    corps = json::parse(texte, nullptr, false);
    if (corps.is_discarded() || !corps.is_object()) {
        Refuser(res, 400, "Malformed request: the body must be a JSON object");
        return false;
    }
    return true;
}

// The FEN as the engine gets it: its fields separated by one space, the missing
// trailing ones filled in. Only the characters a FEN can hold get through, so no
// line break can ever reach the engine.
bool NormaliserFen(const std::string& texte, std::string& fen, std::string& erreur) {
    if (texte.size() > LongueurFenMax) {
        erreur = "Bad FEN: longer than " + std::to_string(LongueurFenMax) + " characters";
        return false;
    }
    for (char c : texte)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-' && c != ' ') {
            erreur = "Bad FEN: it holds a character that no FEN has";
            return false;
        }
    std::istringstream flux(texte);
    std::vector<std::string> champs;
    for (std::string champ; flux >> champ;) champs.push_back(champ);
    if (champs.size() < 2 || champs.size() > 6) {
        erreur = "Bad FEN: it needs from 2 to 6 fields (board, side to move, ...)";
        return false;
    }
    static const char* defauts[6] = {"", "", "-", "-", "0", "1"};
    for (size_t i = champs.size(); i < 6; ++i) champs.push_back(defauts[i]);
    fen.clear();
    for (const std::string& champ : champs) fen += (fen.empty() ? "" : " ") + champ;
    return true;
}

// A whole number field of the request within [min, max], or its default when
// absent or null.
bool LireEntierBorne(const json& corps, const char* champ, int min, int max, int defaut,
                     int& valeur) {
    valeur = defaut;
    if (!corps.contains(champ) || corps[champ].is_null()) return true;
    if (!corps[champ].is_number_integer()) return false;
    const long long v = corps[champ].get<long long>();
    if (v < min || v > max) return false;
    valeur = static_cast<int>(v);
    return true;
}

// The position and go lines of a search request, and the engine's settings for
// it, every part checked.
bool LireRecherche(const json& corps, std::string& position, std::string& go,
                   TReglagesMoteur& reglages, std::string& erreur) {
    // elo: absent, null or 0 for full strength.
    if (!LireEntierBorne(corps, "elo", 0, EloMax, 0, reglages.Elo) ||
        (reglages.Elo != 0 && reglages.Elo < EloMin)) {
        erreur = "Bad level: elo must be 0 (full strength) or from " + std::to_string(EloMin) +
                 " to " + std::to_string(EloMax);
        return false;
    }
    if (!LireEntierBorne(corps, "lines", 1, LignesMax, 1, reglages.Lignes)) {
        erreur = "Bad lines: from 1 to " + std::to_string(LignesMax);
        return false;
    }
    std::string fen;
    if (corps.contains("fen") && !corps["fen"].is_null()) {
        if (!corps["fen"].is_string()) {
            erreur = "Bad FEN: it must be a string";
            return false;
        }
        const std::string texte = corps["fen"].get<std::string>();
        if (!texte.empty() && !NormaliserFen(texte, fen, erreur)) return false;
    }
    std::vector<std::string> coups;
    if (corps.contains("moves")) {
        const json& liste = corps["moves"];
        if (!liste.is_array() || liste.size() > static_cast<size_t>(MaximumCoupsPartie())) {
            erreur = "Bad moves: a list of at most " + std::to_string(MaximumCoupsPartie()) +
                     " moves is needed";
            return false;
        }
        for (const json& c : liste) {
            if (!c.is_string() || c.get<std::string>().size() > 5) {
                erreur = "Bad moves: each move is a text such as e2e4 or e7e8q";
                return false;
            }
            coups.push_back(c.get<std::string>());
        }
    }
    erreur = VerifierPartie(fen, coups);
    if (!erreur.empty()) return false;

    position = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!coups.empty()) position += " moves";
    for (const std::string& c : coups) position += " " + c;

    const std::string mode = corps.value("mode", std::string());
    if (mode == "analyse") {
        go = "go infinite";
        return true;
    }
    if (mode != "play") {
        erreur = "Bad search: mode must be play or analyse";
        return false;
    }
    reglages.Lignes = 1;  // a game is played on one line
    go = "go";
    const json horloge = corps.value("clock", json::object());
    for (const char* champ : {"wtime", "btime", "winc", "binc"}) {
        if (!horloge.is_object() || !horloge.contains(champ) ||
            !horloge[champ].is_number_integer() || horloge[champ].get<long long>() < 0 ||
            horloge[champ].get<long long>() > TempsMaxMs) {
            erreur = std::string("Bad clock: ") + champ + " must be a number of milliseconds";
            return false;
        }
        go += std::string(" ") + champ + " " + std::to_string(horloge[champ].get<long long>());
    }
    return true;
}

// ---- The server -------------------------------------------------------------

struct TOptions {
    int Port = PortParDefaut;
    std::string Hote = "127.0.0.1";
    bool Distant = false;  // --allow-remote: another address than loopback is meant
    std::string Moteur;
};

// Whether the address is one of this machine's loopback ones (127.0.0.0/8, ::1,
// localhost), which no other machine can reach.
bool EstBouclage(const std::string& hote) {
    if (hote == "localhost" || hote == "::1" || hote == "[::1]") return true;
    std::istringstream flux(hote);
    int octets[4];
    char point = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (!flux.get(point) || point != '.')) return false;
        if (!std::isdigit(flux.peek()) || !(flux >> octets[i]) || octets[i] > 255) return false;
    }
    return flux.peek() == std::char_traits<char>::eof() && octets[0] == 127;
}

int Usage(const char* message, FILE* sortie = stderr) {
    std::fprintf(
        sortie,
        "skarvolin-web: %s\n"
        "usage: skarvolin-web [--port N] [--host ADDRESS [--allow-remote]] [--engine PATH]\n"
        "  --port N        the port to listen on (default %d; 0 picks a free one)\n"
        "  --host ADDRESS  the address to listen on (default 127.0.0.1); one that\n"
        "                  other machines can reach also needs --allow-remote\n"
        "  --allow-remote  listen on such an address: anyone who reaches it may use\n"
        "                  the board and its engines, with no password\n"
        "  --engine PATH   the engine, started with --full-uci (default: the\n"
        "                  skarvolin executable next to skarvolin-web)\n",
        message, PortParDefaut);
    return 2;
}

bool LireOptions(int argc, char** argv, TOptions& options, std::string& erreur) {
    for (int i = 1; i < argc; ++i) {
        const std::string mot = argv[i];
        if (mot == "--allow-remote") {
            options.Distant = true;
            continue;
        }
        if (i + 1 >= argc) {
            erreur = mot == "--port" || mot == "--host" || mot == "--engine"
                         ? mot + " needs a value"
                         : "unknown option " + mot;
            return false;
        }
        const std::string valeur = argv[++i];
        if (mot == "--port") {
            char* fin = nullptr;
            const long port = std::strtol(valeur.c_str(), &fin, 10);
            if (valeur.empty() || *fin != 0 || port < 0 || port > 65535) {
                erreur = "bad port " + valeur;
                return false;
            }
            options.Port = static_cast<int>(port);
        } else if (mot == "--host") {
            options.Hote = valeur;
        } else if (mot == "--engine") {
            options.Moteur = valeur;
        } else {
            erreur = "unknown option " + mot;
            return false;
        }
    }
    if (!EstBouclage(options.Hote) && !options.Distant) {
        erreur = "--host " + options.Hote +
                 " may be reached from other machines, and the board has no password: "
                 "add --allow-remote if that is meant";
        return false;
    }
    return true;
}

class TServeurWeb {
public:
    TServeurWeb(TOptions options, std::map<std::string, TFichier> fichiers)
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
        for (const std::string& nom : {options_.Hote, std::string("127.0.0.1"),
                                       std::string("localhost"), std::string("[::1]")})
            hotes_.push_back(nom + ":" + std::to_string(options_.Port));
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
        // Every Host header: a second one must not pass where the first is checked.
        const std::string hote = req.get_header_value("Host");
        const auto [premier, dernier] = req.headers.equal_range("Host");
        if (premier == dernier) {
            Refuser(res, 403, "Forbidden: no host name");
            return false;
        }
        for (auto h = premier; h != dernier; ++h)
            if (std::find(hotes_.begin(), hotes_.end(), h->second) == hotes_.end()) {
                Refuser(res, 403, "Forbidden: unknown host name " + h->second.substr(0, 100));
                return false;
            }
        if (req.method != "GET" && req.method != "POST") {
            Refuser(res, 405, "Method not allowed");
            return false;
        }
        if (req.method == "POST") {
            const std::string origine = req.get_header_value("Origin");
            if (!origine.empty() && origine != "http://" + hote) {
                Refuser(res, 403, "Forbidden: request from another site");
                return false;
            }
            if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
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
            // The page numbers its searches, so that it knows their events
            // even before this answer reaches it.
            const json id = corps.value("id", json(0));
            if (!id.is_number_integer() || id.get<long long>() < 0 ||
                id.get<long long>() > std::numeric_limits<int>::max()) {
                erreur = "Bad search: id must be a positive whole number";
                return false;
            }
            int recherche = static_cast<int>(id.get<long long>());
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
                if (!LireCorpsBorne(lecteur, res, texte) || !LireCorps(texte, res, corps)) return;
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

}  // namespace

int main(int argc, char** argv) {
    PlateformePreparerDemandeFin();
    TOptions options;
    std::string erreur;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
        return Usage("a board in the browser for the Skarvolin chess engine", stdout), 0;
    if (!LireOptions(argc, argv, options, erreur)) return Usage(erreur.c_str());

    const fs::path programme = PlateformeCheminProgramme();
    const fs::path dossier = programme.empty() ? fs::current_path() : programme.parent_path();
    if (options.Moteur.empty()) options.Moteur = (dossier / "skarvolin").string();
    if (!fs::is_regular_file(options.Moteur)) {
        std::fprintf(stderr,
                     "skarvolin-web: no engine at %s (build it, or name one with --engine)\n",
                     options.Moteur.c_str());
        return 1;
    }
    const fs::path racine = dossier / DossierFichiers;
    if (!fs::is_regular_file(racine / "index.html")) {
        std::fprintf(stderr, "skarvolin-web: the page's files are missing from %s\n",
                     racine.string().c_str());
        return 1;
    }
    if (options.Distant && !EstBouclage(options.Hote))
        std::fprintf(stderr,
                     "skarvolin-web: warning: listening on %s, which other machines may reach: "
                     "anyone who does can use the board and run its engines, with no password\n",
                     options.Hote.c_str());
    TServeurWeb serveur(options, ChargerFichiers(racine));
    if (!serveur.Ecouter(erreur)) {
        std::fprintf(stderr, "skarvolin-web: %s\n", erreur.c_str());
        return 1;
    }
    std::printf("skarvolin-web: open http://%s:%d/ in your browser (engine: %s; Ctrl-C ends)\n",
                options.Hote == "0.0.0.0" ? "127.0.0.1" : options.Hote.c_str(), serveur.Port(),
                options.Moteur.c_str());
    std::fflush(stdout);
    std::thread fin([&serveur] {
        PlateformeAttendreDemandeFin();
        serveur.Arreter();
    });
    fin.detach();
    serveur.Servir();
    return 0;
}
