// Listening and connections: the socket listened on, each connection's chain of
// reads and writes, the cap on open connections, the threads, and the engines'
// pool with each game's strand.
#include "serveur_interne.h"

#include <boost/asio/write.hpp>

#include <algorithm>
#include <thread>

#include "platform/reseau.h"

using namespace std::chrono_literals;

namespace {

// The sockets' threads: a few, whatever the machine; none ever waits on anything
// but the sockets.
unsigned NbFilsReseau() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

}  // namespace

bool TServeurWeb::TEtat::Ecouter(std::string& erreur) {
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

void TServeurWeb::TEtat::Servir() {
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

void TServeurWeb::TEtat::Arreter() {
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

void TServeurWeb::TEtat::Tourner() {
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

void TServeurWeb::TEtat::Accepter() {
    acceptor_.async_accept(
        net::make_strand(contexte_),
        [this](beast::error_code ec, tcp::socket socket) { Accepte(ec, std::move(socket)); });
}

void TServeurWeb::TEtat::Accepte(beast::error_code ec, tcp::socket socket) {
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
void TServeurWeb::TEtat::Ouvrir(tcp::socket socket) {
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
TServeurWeb::TEtat::TPtr TServeurWeb::TEtat::PlusAncienneInactive(const TConnexion& sauf) {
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
void TServeurWeb::TEtat::Oublier(TConnexion& c) {
    std::lock_guard<std::mutex> garde(verrouConnexions_);
    if (c.Inscrite) connexions_.erase(c.Place);
}

std::size_t TServeurWeb::TEtat::NombreConnexions() {
    std::lock_guard<std::mutex> garde(verrouConnexions_);
    return connexions_.size();
}

// Moves the connection on, unless it has been closed from elsewhere.
bool TServeurWeb::TEtat::Passer(TConnexion& c, EEtat etat) {
    std::lock_guard<std::mutex> garde(verrouConnexions_);
    if (c.Etat == EEtat::Fermee) return false;
    c.Etat = etat;
    return true;
}

// On the connection's strand: every operation under way ends at once.
void TServeurWeb::TEtat::Fermer(TConnexion& c) {
    c.Flux.close();
    c.Minuteur.cancel();
}

// Games whose page never listened are ended; the strands of ended games go.
void TServeurWeb::TEtat::Nettoyage() {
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
void TServeurWeb::TEtat::Lire(const TPtr& c) {
    c->Analyseur.emplace();
    c->Analyseur->header_limit(TailleEntetesMax);
    c->Analyseur->body_limit(TailleRequeteMax);
    c->Flux.expires_after(DelaiLecture);
    http::async_read(c->Flux, c->Tampon, *c->Analyseur,
                     [this, c](beast::error_code ec, std::size_t) { Traiter(c, ec); });
}

void TServeurWeb::TEtat::Traiter(const TPtr& c, beast::error_code ec) {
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

void TServeurWeb::TEtat::Ecrire(const TPtr& c, TReponse res, bool purger) {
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
void TServeurWeb::TEtat::Purger(const TPtr& c, std::chrono::steady_clock::time_point fin) {
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= fin || !Passer(*c, EEtat::Attente)) return;
    c->Tampon.clear();
    c->Flux.expires_at(std::min(maintenant + DelaiPurge, fin));
    c->Flux.async_read_some(c->Tampon.prepare(TaillePurge),
                            [this, c, fin](beast::error_code ec, std::size_t) {
                                if (!ec) Purger(c, fin);
                            });
}

// The strand of a game's commands: they reach its engine one at a time, in
// the order they came.
TServeurWeb::TEtat::TFilePartie TServeurWeb::TEtat::FileDe(const std::string& id) {
    std::lock_guard<std::mutex> garde(verrouFiles_);
    auto f = files_.find(id);
    if (f == files_.end()) f = files_.emplace(id, net::make_strand(moteurs_)).first;
    return f->second;
}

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
