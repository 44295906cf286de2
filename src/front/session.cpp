/*
 * Sets up and tears down a default-protocol session, whose channel callbacks recover it from their
 * context pointer to write lines and search reports.
 */
#include "front/session.h"

#include <cstdlib>
#include <new>

namespace {

void EcrireConsole(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    EcrireMorceaux(static_cast<TSession*>(contexte)->Console, morceaux, nombre);
}

void RapporterExact(void* contexte, const TRapport& r) {
    TSession& s = *static_cast<TSession*>(contexte);
    EcrireRapportExact(s.Redacteur, r, s.Canal);
}

}  // namespace

TSession* CreerSession() { return CreerSessionVierge<TSession>(); }

void DetruireSession(TSession* s) {
    // Must precede the free: the engine's pointer is stored inside the block.
    FermerSession(*s);
    std::free(s);
}

void OuvrirSession(TSession& s) {
    s.Moteur = CreerSkarvolin();
    NouvellePartie(*s.Moteur);
    s.Canal = CanalExact(s);
}

void FermerSession(TSession& s) {
    DetruireSkarvolin(s.Moteur);
    s.Moteur = nullptr;
}

TCanal CanalExact(TSession& s) {
    // The channel keeps the session's address, so the record must not move while it is used.
    return TCanal{&s, EcrireConsole, RapporterExact};
}
