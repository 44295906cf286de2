#include "canal_test.h"

#include "search/rapports.h"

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

void Rapporter(void* contexte, TSkarvolin& m, const TRapport& r) {
    const TCanal rapports{contexte, EcrireRapports, nullptr, nullptr};
    EcrireRapportExact(m, r, rapports);
}

bool ArretDemande(void* contexte) {
    const auto& c = *static_cast<TCanalMemoire*>(contexte);
    return c.Arret && c.Arret();
}

}  // namespace

TCanal TCanalMemoire::Canal() {
    return TCanal{this, EcrireLignes, Rapporter, ArretDemande};
}
