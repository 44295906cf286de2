// One engine child in full-UCI mode, spoken to as a chess interface does. Its
// output is read on a thread of its own; what it says reaches the page as events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/processus.h"

// What the page chooses for a search beyond its position and clocks: the
// engine's strength, how many lines it shows, and the game's rules.
struct TReglagesMoteur {
    int Elo = 0;            // 0: full strength, else UCI_Elo
    bool Humain = true;     // Human-like Time: a level moves when a person would
    int Lignes = 1;         // MultiPV
    bool Chess960 = false;  // UCI_Chess960
};

class TMoteurUci {
public:
    // Receives every event for the page (info, bestmove, message, engine-died),
    // on the reading thread.
    using TRappel = std::function<void(const nlohmann::json&)>;

    explicit TMoteurUci(TRappel rappel) : rappel_(std::move(rappel)) {}
    TMoteurUci(const TMoteurUci&) = delete;
    TMoteurUci& operator=(const TMoteurUci&) = delete;
    // Asks the engine to quit, ends it if it does not, and joins the reader.
    ~TMoteurUci();

    // Starts chemin --full-uci and goes through uci/uciok and isready/readyok, each
    // within a bounded time. False with a message for the page otherwise.
    bool Demarrer(const std::string& chemin, std::string& erreur);

    std::string Nom();
    // Never waits, not even for a command under way (the server asks it while it
    // holds its list of games).
    bool EnVie() const;

    // Stops a search under way (waiting for its bestmove, bounded), then
    // ucinewgame and isready.
    bool NouvellePartie(std::string& erreur);

    // Stops a search under way, sets the options that differ from the last
    // search's (reglages, already checked), then sends the position and go lines
    // (already checked). Every event of the new search carries its number:
    // recherche if the page chose one (above 0), else the next one, answered in
    // recherche.
    bool Chercher(const std::string& position, const std::string& go,
                  const TReglagesMoteur& reglages, int& recherche, std::string& erreur);

    // Sends stop if a search is under way; its bestmove comes as an event.
    bool Arreter(std::string& erreur);

private:
    void Lecture();
    void TraiterLigne(const std::string& ligne);
    bool Envoyer(const std::string& ligne);
    // With verrou_ held: stop the search under way and wait for its bestmove.
    bool FinirRecherche(std::unique_lock<std::mutex>& verrou, std::string& erreur);
    bool AttendreReponse(std::unique_lock<std::mutex>& verrou, const int& compteur, int avant,
                         int millisecondes);

    TRappel rappel_;
    TProcessus processus_;
    std::thread lecteur_;
    std::mutex verrou_;  // guards everything below (vivant_ is written under it)
    std::condition_variable changement_;
    std::string nom_ = "engine";
    std::atomic<bool> vivant_{false};
    bool fermeture_ = false;  // set by the destructor: the end is no death to report
    bool enRecherche_ = false;
    bool montreWdl_ = false;  // it offers UCI_ShowWDL
    int recherche_ = 0;
    int nbUciok_ = 0;
    int nbReadyok_ = 0;
    int nbBestmove_ = 0;
    TReglagesMoteur reglages_;  // as the engine has them now
};
