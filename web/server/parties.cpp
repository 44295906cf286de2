/*
 * Keeps the open games in a map under one lock and hands them out as shared pointers, so a game
 * taken off the map lives until its last holder lets go. Opening reserves a place, starts the
 * engine with the lock released, then files the game under its random id. Events are queued as
 * text under each game's own lock, and the stream is woken after that lock is dropped. Closing
 * unfiles the game, marks it finished and wakes its stream. Where both locks are held, the
 * registry's is taken first.
 */
#include "parties.h"

#include <vector>

#include "platform/reseau.h"

namespace {

// 128 bits from the system's random source: an id no other page can guess.
bool NouvelIdentifiant(std::string& id) {
    unsigned char octets[16];
    if (!PlateformeOctetsAleatoires(octets, sizeof octets)) return false;
    static const char* chiffres = "0123456789abcdef";
    id.clear();
    for (unsigned char o : octets) {
        // High half first: 0x0b gives "0b", so 16 bytes make exactly the 32 lowercase digits the
        // route pattern asks for.
        id += chiffres[o >> 4];
        id += chiffres[o & 15];
    }
    return true;
}

}  // namespace

void TPartie::Publier(const nlohmann::json& evenement) {
    {
        std::lock_guard<std::mutex> garde(VerrouFile);
        File.push_back(evenement.dump());
        while (File.size() > NbEvenementsMax) File.pop_front();
    }
    Reveiller();
}

void TPartie::Reveiller() {
    std::function<void()> reveil;
    {
        std::lock_guard<std::mutex> garde(VerrouFile);
        // Copied under the lock and called after it, so the callback may take VerrouFile itself
        // without a deadlock.
        reveil = Reveil;
    }
    if (reveil) reveil();
}

std::shared_ptr<TPartie> TRegistre::Ouvrir(const std::string& moteur, std::string& erreur) {
    {
        std::lock_guard<std::mutex> garde(verrou_);
        // Starts under way count too: 3 live engines and 1 starting make 4, a refusal. Otherwise
        // two openings at once could both take the last place.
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
    // Held to the end, so the reservation becomes a map entry in one step for other openings.
    std::lock_guard<std::mutex> garde(verrou_);
    --enDemarrage_;
    if (!demarre) return nullptr;
    parties_[partie->Id] = partie;
    return partie;
}

std::shared_ptr<TPartie> TRegistre::Trouver(const std::string& id) {
    std::lock_guard<std::mutex> garde(verrou_);
    const auto p = parties_.find(id);
    return p == parties_.end() ? nullptr : p->second;
}

bool TRegistre::Existe(const std::string& id) {
    std::lock_guard<std::mutex> garde(verrou_);
    return parties_.count(id) > 0;
}

void TRegistre::Fermer(const std::string& id) {
    std::shared_ptr<TPartie> partie;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        const auto p = parties_.find(id);
        if (p == parties_.end()) return;
        // This copy outlives the lock: if it is the last one, the engine is ended without blocking
        // the registry.
        partie = p->second;
        parties_.erase(p);
    }
    {
        std::lock_guard<std::mutex> garde(partie->VerrouFile);
        partie->Finie = true;
    }
    partie->Reveiller();
}

void TRegistre::Nettoyer() {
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
    // Fermer locks verrou_ itself, and the mutex is not recursive, so the ids are gathered first.
    for (const std::string& id : orphelines) Fermer(id);
}

void TRegistre::FermerTout() {
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        for (const auto& p : parties_) ids.push_back(p.first);
    }
    for (const std::string& id : ids) Fermer(id);
}

std::size_t TRegistre::Nombre() {
    std::lock_guard<std::mutex> garde(verrou_);
    return parties_.size();
}

std::size_t TRegistre::NombreEnVie() {
    std::lock_guard<std::mutex> garde(verrou_);
    return NombreEnVieVerrouille();
}

std::size_t TRegistre::NombreEnVieVerrouille() {
    std::size_t n = 0;
    // The caller holds verrou_; locking it here would deadlock Ouvrir.
    for (const auto& p : parties_) n += p.second->Moteur.EnVie() ? 1 : 0;
    return n;
}
