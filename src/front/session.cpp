#include "front/session.h"

#include <cstdlib>
#include <new>

#include "position/nouvelle_partie.h"
#include "search/rapports.h"
#include "search/recherche_moderne.h"

namespace {

void EcrireConsole(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    EcrireMorceaux(static_cast<TSession*>(contexte)->Console, morceaux, nombre);
}

void RapporterExact(void* contexte, TSkarvolin& m, const TRapport& r) {
    EcrireRapportExact(m, r, static_cast<TSession*>(contexte)->Canal);
}

bool JamaisArreter(void*) {
    return false;
}

}  // namespace

TSession* CreerSession() {
    // Zeroed pages are not touched until used: the large buffers cost nothing until then.
    void* bloc = std::calloc(1, sizeof(TSession));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* s = static_cast<TSession*>(bloc);  // plain records: zero is valid
    s->Moteur = CreerSkarvolin();
    NouvellePartie(*s->Moteur);
    s->Canal = CanalExact(*s);
    return s;
}

void DetruireSession(TSession* s) {
    DetruireChercheurModerne(s->Uci.Chercheur);
    DetruireSkarvolin(s->Moteur);
    std::free(s);
}

TCanal CanalExact(TSession& s) {
    return TCanal{&s, EcrireConsole, RapporterExact, JamaisArreter};
}
