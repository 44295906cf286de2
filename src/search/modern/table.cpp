#include "search/modern/table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "position/position.h"
#include "search/modern/parametres.h"
#include "search/scores.h"

namespace {

// The data word: move 16 bits, score 16, eval 16, depth 8, age 6, bound 2.
constexpr uint64_t Emballer(TCoupCode coup, int32_t score, int32_t eval, int32_t profondeur,
                            uint8_t age, uint8_t borne) {
    return static_cast<uint64_t>(coup) |
           (static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(score))) << 16) |
           (static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(eval))) << 32) |
           (static_cast<uint64_t>(static_cast<uint8_t>(profondeur)) << 48) |
           (static_cast<uint64_t>(age & 63) << 56) | (static_cast<uint64_t>(borne & 3) << 62);
}
constexpr TCoupCode CoupDe(uint64_t d) {
    return static_cast<TCoupCode>(d & 0xFFFF);
}
constexpr int32_t ScoreDe(uint64_t d) {
    return static_cast<int16_t>(static_cast<uint16_t>(d >> 16));
}
constexpr int32_t EvalDe(uint64_t d) {
    return static_cast<int16_t>(static_cast<uint16_t>(d >> 32));
}
constexpr int32_t ProfondeurDe(uint64_t d) {
    return static_cast<uint8_t>(d >> 48);
}
constexpr uint8_t AgeDe(uint64_t d) {
    return static_cast<uint8_t>((d >> 56) & 63);
}
constexpr uint8_t BorneDe(uint64_t d) {
    return static_cast<uint8_t>(d >> 62);
}

// Depth 0 (quiescence) is stored as 1 so that an empty entry, all zero, is never taken for data.
constexpr int32_t DecalageProfondeur = 1;

}  // namespace

int32_t ScoreVersTable(int32_t score, int32_t ply) {
    if (score >= SeuilMat) return score + ply;
    if (score <= -SeuilMat) return score - ply;
    return score;
}

int32_t ScoreDeTable(int32_t score, int32_t ply) {
    if (score >= SeuilMat) return score - ply;
    if (score <= -SeuilMat) return score + ply;
    return score;
}

bool MatAtteignable(int32_t stocke, int32_t demiCoups) {
    return std::abs(stocke) < SeuilMat || demiCoups + (Mat - std::abs(stocke)) <= 100;
}

TTableModerne::~TTableModerne() {
    std::free(Bloc);
}

bool TTableModerne::Redimensionner(int32_t mo) {
    // Zeroed pages from the system cost nothing until the search first writes
    // them: a table of any size is ready at once. All-zero entries are empty.
    // The new block is had before the old one goes, so that a refusal keeps it.
    const size_t seaux = std::max<size_t>(1, static_cast<size_t>(mo) * 1024 * 1024 / sizeof(TSeau));
    void* bloc = std::calloc(seaux * sizeof(TSeau) + alignof(TSeau), 1);
    if (bloc == nullptr) return false;
    std::free(Bloc);
    Bloc = bloc;
    Mo = mo;
    NbSeaux = seaux;
    const auto adresse = reinterpret_cast<uintptr_t>(Bloc);
    Seaux =
        reinterpret_cast<TSeau*>((adresse + alignof(TSeau) - 1) & ~(uintptr_t{alignof(TSeau)} - 1));
    Age = 0;
    return true;
}

void TTableModerne::Vider() {
    // A fresh zeroed block is the quickest empty table, whatever its size; the
    // entries are written over one by one only when none is to be had.
    if (Mo >= 1 && Redimensionner(Mo)) return;
    for (size_t i = 0; i < NbSeaux; ++i) {
        for (TEntreeModerne& e : Seaux[i].Entrees) {
            e.CleMelee.store(0, std::memory_order_relaxed);
            e.Donnees.store(0, std::memory_order_relaxed);
        }
    }
    Age = 0;
}

void TTableModerne::ViderTranche(size_t k, size_t n) {
    const size_t debut = NbSeaux * k / n, fin = NbSeaux * (k + 1) / n;
    if (fin > debut)
        std::memset(static_cast<void*>(&Seaux[debut]), 0, (fin - debut) * sizeof(TSeau));
}

TSondeModerne TTableModerne::Sonder(uint64_t cle, int32_t ply, int32_t demiCoups) const {
    const TSeau& s = *Seau(cle);
    for (const TEntreeModerne& e : s.Entrees) {
        const uint64_t d = e.Donnees.load(std::memory_order_relaxed);
        if ((e.CleMelee.load(std::memory_order_relaxed) ^ d) != cle || d == 0) continue;
        return TSondeModerne{true,
                             CoupDe(d),
                             ScoreDeTable(ScoreDe(d), ply),
                             EvalDe(d),
                             ProfondeurDe(d) - DecalageProfondeur,
                             MatAtteignable(ScoreDe(d), demiCoups) ? BorneDe(d) : BorneAucune};
    }
    return TSondeModerne{false, AucunCoup, 0, 0, -1, BorneSuperieure};
}

void TTableModerne::Stocker(uint64_t cle, int32_t ply, TCoupCode coup, int32_t score, int32_t eval,
                            int32_t profondeur, uint8_t borne) {
    TSeau& s = *Seau(cle);
    // The position's own entry if it has one, else the one least worth keeping:
    // shallow first, and older searches' before the current one's.
    TEntreeModerne* cible = &s.Entrees[0];
    int32_t pire = INT32_MAX;
    uint64_t ancienne = 0;
    for (TEntreeModerne& e : s.Entrees) {
        const uint64_t d = e.Donnees.load(std::memory_order_relaxed);
        if ((e.CleMelee.load(std::memory_order_relaxed) ^ d) == cle && d != 0) {
            cible = &e;
            ancienne = d;
            break;
        }
        const int32_t anciennete = (Age - AgeDe(d)) & 63;
        const int32_t valeur = ProfondeurDe(d) - moderne::PoidsAnciennete * anciennete;
        if (valeur < pire) {
            pire = valeur;
            cible = &e;
            ancienne = 0;
        }
    }
    if (ancienne != 0) {
        // The same position: a shallower non-exact result of this search keeps the deeper one.
        if (borne != BorneExacte && AgeDe(ancienne) == Age &&
            profondeur + DecalageProfondeur + moderne::MargeProfondeurTable <
                ProfondeurDe(ancienne))
            return;
        if (coup == AucunCoup) coup = CoupDe(ancienne);
    }
    const int32_t p = std::clamp(profondeur + DecalageProfondeur, 1, 255);
    const uint64_t d = Emballer(coup, ScoreVersTable(score, ply), eval, p, Age, borne);
    cible->Donnees.store(d, std::memory_order_relaxed);
    cible->CleMelee.store(cle ^ d, std::memory_order_relaxed);
}

int32_t TTableModerne::Remplissage() const {
    const size_t seaux = std::min<size_t>(NbSeaux, 250);
    int32_t n = 0;
    for (size_t i = 0; i < seaux; ++i) {
        for (const TEntreeModerne& e : Seaux[i].Entrees) {
            const uint64_t d = e.Donnees.load(std::memory_order_relaxed);
            if (d != 0 && AgeDe(d) == Age) ++n;
        }
    }
    return seaux == 0 ? 0 : static_cast<int32_t>(n * 1000 / (seaux * EntreesParSeau));
}
