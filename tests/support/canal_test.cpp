/*
 * Command lines are joined and kept in Lignes, while each search report is first turned into text
 * by EcrireRapportExact through a second, temporary channel that stores it in Rapports. Both
 * channels carry the TCanalMemoire as their context, which the callbacks cast back.
 */
#include "canal_test.h"

#include "front/rapports_exacts.h"

namespace {

std::string Joindre(const std::string_view* morceaux, int32_t nombre) {
    std::string ligne;
    for (int32_t i = 0; i < nombre; ++i) ligne += morceaux[i];
    return ligne;
}

void EcrireLignes(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    static_cast<TCanalMemoire*>(contexte)->Lignes.push_back(Joindre(morceaux, nombre));
}

void EcrireRapports(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    static_cast<TCanalMemoire*>(contexte)->Rapports.push_back(Joindre(morceaux, nombre));
}

void Rapporter(void* contexte, const TRapport& r) {
    auto& c = *static_cast<TCanalMemoire*>(contexte);
    const TCanal rapports{contexte, EcrireRapports, nullptr};
    EcrireRapportExact(c.Redacteur, r, rapports);
}

}  // namespace

// The channel holds this object's address, so the object must neither move nor die while the
// channel is in use.
TCanal TCanalMemoire::Canal() {
    return TCanal{this, EcrireLignes, Rapporter};
}
