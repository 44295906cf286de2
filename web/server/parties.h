// The open games: one per page, each with its engine child and the events
// waiting for its stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "moteur_uci.h"

constexpr std::size_t NbPartiesMax = 4;        // engine processes at once
constexpr std::size_t NbEvenementsMax = 2000;  // events waiting for a slow page; older ones go
constexpr auto DelaiPremierFlux = std::chrono::seconds(10);  // a page must listen by then

// One open page: its engine and the events waiting for its stream.
struct TPartie {
    explicit TPartie(std::string id)
        : Id(std::move(id)), Moteur([this](const nlohmann::json& e) { Publier(e); }) {}

    // Queues the event and wakes the stream.
    void Publier(const nlohmann::json& evenement);

    // Calls Reveil, if the stream has set one, outside VerrouFile.
    void Reveiller();

    const std::string Id;
    const std::chrono::steady_clock::time_point Creation = std::chrono::steady_clock::now();
    std::mutex VerrouFile;  // guards File, FluxOuvert, Finie, Reveil
    std::deque<std::string> File;
    bool FluxOuvert = false;
    bool Finie = false;
    // Set by the open stream: told of each new event and of the end, from any
    // thread; it must return at once (it only hands the news on to the stream).
    std::function<void()> Reveil;
    TMoteurUci Moteur;  // last: ended first, while the rest still stands
};

class TRegistre {
public:
    // A new game with its engine started, or null with a message.
    std::shared_ptr<TPartie> Ouvrir(const std::string& moteur, std::string& erreur);

    std::shared_ptr<TPartie> Trouver(const std::string& id);

    // Whether the game is open, without holding it.
    bool Existe(const std::string& id);

    // Ends the game and its engine (the engine goes with the last holder).
    void Fermer(const std::string& id);

    // Ends the games whose page never opened its stream in time.
    void Nettoyer();

    void FermerTout();

    std::size_t Nombre();

    // Games whose engine still runs: a dead engine's page keeps its game (to be
    // told so), but no longer its place among the engines.
    std::size_t NombreEnVie();

private:
    std::size_t NombreEnVieVerrouille();

    std::mutex verrou_;
    std::map<std::string, std::shared_ptr<TPartie>> parties_;
    std::size_t enDemarrage_ = 0;
};
