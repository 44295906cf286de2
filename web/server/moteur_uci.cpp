/*
 * Drives a UCI engine, with commands going out on the caller's thread and replies coming in on
 * lecteur_. Demarrer must succeed first: it starts the process, then the reader. Lecture cuts the
 * output into lines, and TraiterLigne turns them into counter steps, state changes and JSON events
 * for rappel_. A command that needs an answer notes a counter, sends its line and sleeps in
 * AttendreReponse until the reader moves that counter, the engine dies or time runs out. verrou_
 * guards the shared state and is released during those sleeps.
 */
#include "moteur_uci.h"

#include <charconv>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

// Bounds on what an engine may take: the server never waits on it forever.
constexpr int DelaiUciMs = 10000;
// These waits add up: Demarrer can wait 10000 + 5000 ms, and NouvellePartie 3000 + 5000 ms when a
// search is under way.
constexpr int DelaiReadyMs = 5000;
constexpr int DelaiBestmoveMs = 3000;
constexpr int DelaiQuitMs = 500;
// A longer output line is cut there: a line of pv of 600 moves fits.
constexpr size_t LongueurLigneMax = 8192;

// Checks the form only, not legality: e2e4 and e7e8q pass, while 0000 and e7e8Q do not.
bool EstCoupUci(std::string_view t) {
    const auto dans = [](char c, char a, char b) { return c >= a && c <= b; };
    if (t.size() != 4 && t.size() != 5) return false;
    if (!dans(t[0], 'a', 'h') || !dans(t[1], '1', '8') || !dans(t[2], 'a', 'h') ||
        !dans(t[3], '1', '8'))
        return false;
    return t.size() == 4 || std::string_view("nbrq").find(t[4]) != std::string_view::npos;
}

// The whole token must be a number in range: -35 passes, 12x and an overflow fail. 12x still
// writes 12 to valeur, so callers use it only on true.
bool LireEntier(const std::string& t, long long& valeur) {
    const auto r = std::from_chars(t.data(), t.data() + t.size(), valeur);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// An info line as an event. Standard fields only; unknown tokens are passed over.
nlohmann::json LireInfo(const std::vector<std::string>& mots) {
    nlohmann::json info = {{"type", "info"}};
    // Each branch leaves i on the last word it took, since the loop steps past it: depth 12 score
    // cp -35 gives depth 12 and score {cp: -35}.
    for (size_t i = 1; i < mots.size(); ++i) {
        const std::string& mot = mots[i];
        long long valeur = 0;
        if ((mot == "depth" || mot == "seldepth" || mot == "multipv" || mot == "nodes" ||
             mot == "nps" || mot == "time" || mot == "hashfull" || mot == "currmovenumber") &&
            i + 1 < mots.size() && LireEntier(mots[i + 1], valeur)) {
            info[mot] = valeur;
            ++i;
        } else if (mot == "score" && i + 2 < mots.size() &&
                   (mots[i + 1] == "cp" || mots[i + 1] == "mate") &&
                   LireEntier(mots[i + 2], valeur)) {
            info["score"] = {{mots[i + 1], valeur}};
            i += 2;
            if (i + 1 < mots.size() && (mots[i + 1] == "lowerbound" || mots[i + 1] == "upperbound"))
                info["score"]["bound"] = mots[++i];
        } else if (mot == "wdl" && i + 3 < mots.size() && LireEntier(mots[i + 1], valeur)) {
            long long d = 0, l = 0;
            if (LireEntier(mots[i + 2], d) && LireEntier(mots[i + 3], l))
                info["wdl"] = {valeur, d, l};
            i += 3;
        } else if (mot == "currmove" && i + 1 < mots.size() && EstCoupUci(mots[i + 1])) {
            info["currmove"] = mots[++i];
        } else if (mot == "pv") {
            // The line of moves ends at the first word that is not a move, which the outer loop
            // then reads as a field.
            nlohmann::json pv = nlohmann::json::array();
            while (i + 1 < mots.size() && EstCoupUci(mots[i + 1])) pv.push_back(mots[++i]);
            info["pv"] = pv;
        }
    }
    return info;
}

}  // namespace

TMoteurUci::~TMoteurUci() {
    {
        // Set before the engine is told to quit, so that Lecture takes the end of output as
        // expected: no engine-died event, and no Terminer from the reader.
        std::lock_guard<std::mutex> garde(verrou_);
        fermeture_ = true;
    }
    if (processus_.EnVie()) {
        Envoyer("stop");
        Envoyer("quit");
        if (!processus_.AttendreFin(DelaiQuitMs)) processus_.Terminer();
    }
    processus_.Terminer();
    // rappel_ can still run until this join, so what it uses must outlive this object. The
    // destructor must not run on the reading thread, which cannot join itself.
    if (lecteur_.joinable()) lecteur_.join();
}

bool TMoteurUci::Envoyer(const std::string& ligne) {
    return processus_.Ecrire(ligne + "\n");
}

// avant is read before the command goes out. compteur is a reference, so the test sees the
// reader's increments: with avant 2, a readyok makes it 3 and the wait ends. A timeout and a death
// both give false, but an answer counted just before the death still gives true.
bool TMoteurUci::AttendreReponse(std::unique_lock<std::mutex>& verrou, const int& compteur,
                                 int avant, int millisecondes) {
    changement_.wait_for(verrou, std::chrono::milliseconds(millisecondes),
                         [&] { return compteur != avant || !vivant_; });
    return compteur != avant;
}

bool TMoteurUci::Demarrer(const std::string& chemin, std::string& erreur) {
    if (!processus_.Lancer(chemin, {"--full-uci"}, erreur)) return false;
    {
        // vivant_ is set before the reader starts: set later, it could overwrite the false that
        // Lecture writes when the engine dies at once.
        std::lock_guard<std::mutex> garde(verrou_);
        vivant_ = true;
    }
    lecteur_ = std::thread([this] { Lecture(); });
    std::unique_lock<std::mutex> verrou(verrou_);
    int avant = nbUciok_;
    Envoyer("uci");
    if (!AttendreReponse(verrou, nbUciok_, avant, DelaiUciMs)) {
        erreur = "The engine " + chemin + " did not answer uci with uciok";
        return false;
    }
    // Its win, draw and loss figures beside each score, where it gives them:
    // the page's review reads its chances from them.
    if (montreWdl_) Envoyer("setoption name UCI_ShowWDL value true");
    avant = nbReadyok_;
    Envoyer("isready");
    if (!AttendreReponse(verrou, nbReadyok_, avant, DelaiReadyMs)) {
        erreur = "The engine did not answer isready";
        return false;
    }
    return true;
}

std::string TMoteurUci::Nom() {
    std::lock_guard<std::mutex> garde(verrou_);
    return nom_;
}

bool TMoteurUci::EnVie() const {
    return vivant_;
}

bool TMoteurUci::FinirRecherche(std::unique_lock<std::mutex>& verrou, std::string& erreur) {
    if (!vivant_) {
        erreur = "The engine has stopped: start a new game to start a new one";
        return false;
    }
    if (!enRecherche_) return true;
    // The old search's bestmove still goes out under the old number: Chercher changes recherche_
    // only after this returns.
    const int avant = nbBestmove_;
    Envoyer("stop");
    if (AttendreReponse(verrou, nbBestmove_, avant, DelaiBestmoveMs)) return true;
    // An engine that does not stop is no longer trusted: it is ended, and the
    // page is told as for any other death.
    erreur = "The engine did not stop its search: it has been ended";
    processus_.Terminer();
    vivant_ = false;  // at once: the reader may see the end of its output later
    enRecherche_ = false;
    return false;
}

bool TMoteurUci::NouvellePartie(std::string& erreur) {
    std::unique_lock<std::mutex> verrou(verrou_);
    if (!FinirRecherche(verrou, erreur)) return false;
    const int avant = nbReadyok_;
    if (!Envoyer("ucinewgame") || !Envoyer("isready") ||
        !AttendreReponse(verrou, nbReadyok_, avant, DelaiReadyMs)) {
        erreur = "The engine did not answer isready after ucinewgame";
        return false;
    }
    return true;
}

bool TMoteurUci::Chercher(const std::string& position, const std::string& go,
                          const TReglagesMoteur& reglages, int& recherche, std::string& erreur) {
    std::unique_lock<std::mutex> verrou(verrou_);
    if (!FinirRecherche(verrou, erreur)) return false;
    // Options change between searches only, as the protocol wants.
    bool envoye = true;
    // reglages_ starts with the defaults of TReglagesMoteur, so a first search with those sends no
    // option. From 0 to 1500 both strength options are sent; from 1500 to 0 only the limit is
    // turned off, and UCI_Elo is left as it was.
    if (reglages.Elo != reglages_.Elo) {
        const bool limite = reglages.Elo > 0;
        envoye = Envoyer(std::string("setoption name UCI_LimitStrength value ") +
                         (limite ? "true" : "false"));
        if (limite)
            envoye =
                envoye && Envoyer("setoption name UCI_Elo value " + std::to_string(reglages.Elo));
    }
    if (reglages.Humain != reglages_.Humain)
        envoye = envoye && Envoyer(std::string("setoption name Human-like Time value ") +
                                   (reglages.Humain ? "true" : "false"));
    if (reglages.Lignes != reglages_.Lignes)
        envoye =
            envoye && Envoyer("setoption name MultiPV value " + std::to_string(reglages.Lignes));
    if (reglages.Chess960 != reglages_.Chess960)
        envoye = envoye && Envoyer(std::string("setoption name UCI_Chess960 value ") +
                                   (reglages.Chess960 ? "true" : "false"));
    reglages_ = reglages;
    // With recherche_ at 7, a request of 0 becomes 8 and a request of 12 stays 12. The number and
    // enRecherche_ are set before go is sent, since the reader tags events with the one and drops
    // search info without the other.
    recherche_ = recherche > 0 ? recherche : recherche_ + 1;
    recherche = recherche_;
    enRecherche_ = true;
    if (!envoye || !Envoyer(position) || !Envoyer(go)) {
        enRecherche_ = false;
        erreur = "The engine has stopped: start a new game to start a new one";
        return false;
    }
    return true;
}

bool TMoteurUci::Arreter(std::string& erreur) {
    std::lock_guard<std::mutex> garde(verrou_);
    if (!vivant_) {
        erreur = "The engine has stopped: start a new game to start a new one";
        return false;
    }
    // enRecherche_ stays true until the bestmove comes, so a new game or search that follows still
    // waits for it. With no search under way nothing is sent and the call succeeds.
    if (enRecherche_) Envoyer("stop");
    return true;
}

void TMoteurUci::Lecture() {
    std::string ligne;
    char tampon[4096];
    for (;;) {
        // A read can end in the middle of a line, so ligne keeps its start for the next one.
        const int32_t n = processus_.Lire(tampon, sizeof tampon);
        if (n <= 0) break;
        for (int32_t i = 0; i < n; ++i) {
            const char c = tampon[i];
            if (c == '\n') {
                if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
                TraiterLigne(ligne);
                ligne.clear();
            } else if (ligne.size() < LongueurLigneMax) {
                ligne += c;
            }
        }
    }
    bool signaler = false;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        // Both flags change under the lock before the notify below, so a command asleep in
        // AttendreReponse wakes and sees the death instead of running out its time.
        vivant_ = false;
        enRecherche_ = false;
        signaler = !fermeture_;
        // Its output closed: the engine has ended (or is no use any more). It is
        // collected now, not when its page goes, so that no zombie holds a place.
        // Once the destructor has begun, the process is its business alone.
        if (!fermeture_) processus_.Terminer();
    }
    changement_.notify_all();
    if (signaler)
        rappel_({{"type", "engine-died"},
                 {"text", "The engine has stopped. The next new game starts a new one."}});
}

void TMoteurUci::TraiterLigne(const std::string& ligne) {
    std::istringstream flux(ligne);
    std::vector<std::string> mots;
    for (std::string mot; flux >> mot;) mots.push_back(mot);
    if (mots.empty()) return;
    nlohmann::json evenement;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (mots[0] == "uciok") {
            ++nbUciok_;
        } else if (mots[0] == "readyok") {
            ++nbReadyok_;
        } else if (mots[0] == "option" && mots.size() > 2 && mots[1] == "name" &&
                   mots[2] == "UCI_ShowWDL") {
            montreWdl_ = true;
        } else if (mots[0] == "id" && mots.size() > 2 && mots[1] == "name") {
            // Keeps the spaces inside the name: in id name Foo 2, name is at 3, so the text starts
            // at 8.
            nom_ = ligne.substr(ligne.find("name") + 5);
        } else if (mots[0] == "bestmove") {
            ++nbBestmove_;
            enRecherche_ = false;
            evenement = {{"type", "bestmove"},
                         {"search", recherche_},
                         {"move", mots.size() > 1 ? mots[1] : "0000"}};
            if (mots.size() > 3 && mots[2] == "ponder") evenement["ponder"] = mots[3];
        } else if (mots[0] == "info" && mots.size() > 1 && mots[1] == "string") {
            // In info string hello, string is at 5, so debut is 11 and the text starts at 12.
            // These messages go out even with no search under way.
            const size_t debut = ligne.find("string") + 6;
            evenement = {{"type", "message"},
                         {"text", debut < ligne.size() ? ligne.substr(debut + 1) : ""}};
        } else if (mots[0] == "info" && enRecherche_) {
            evenement = LireInfo(mots);
            // Lines about the move being searched carry no result: not sent on.
            if (!evenement.contains("depth") && !evenement.contains("score") &&
                !evenement.contains("pv"))
                evenement = nullptr;
            else if (evenement.contains("currmove") && !evenement.contains("pv"))
                evenement = nullptr;
            else
                evenement["search"] = recherche_;
        }
    }
    changement_.notify_all();
    // Called with verrou_ released, so the callback may ask for Nom() without locking itself out.
    if (!evenement.is_null()) rappel_(evenement);
}
