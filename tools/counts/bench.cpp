// skarvolin-bench [DEPTH]: searches a fixed set of positions to a fixed depth with
// the clock switched off and prints the node count, the engine's signature: a
// change that should not alter the search leaves it unchanged.
//
// skarvolin-bench --modern [DEPTH]: the same positions searched by the modern
// search (a fresh state for each), its own signature, with the full mode's
// default evaluation (Use NNUE's default). --modern-nnue [DEPTH] and
// --modern-tapered [DEPTH]: the same with the network evaluation on, and off.
//
// skarvolin-bench positions: prints the positions as "position startpos moves ..."
// lines, to feed the same positions to another engine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/bench.h"
#include "movegen/coups_legaux.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/classic/reflechir.h"

namespace {

constexpr int32_t ProfondeurParDefaut = 6;

int Usage(const char* message) {
    std::fprintf(stderr,
                 "skarvolin-bench: %s\nusage: skarvolin-bench [DEPTH | positions | --modern "
                 "[DEPTH] | --modern-nnue [DEPTH] | --modern-tapered [DEPTH]]\n",
                 message);
    return 2;
}

void AfficherPosition(void*, const TBenchPosition& p) {
    std::printf("position %2d depth %d nodes %llu time %.0f ms score %d bestmove %s\n", p.Numero,
                p.Profondeur, static_cast<unsigned long long>(p.Noeuds), p.Millisecondes, p.Score,
                p.Coup.Car);
}

int Moderne(int32_t profondeur, bool nnue) {
    TBenchTotal total{};
    int32_t erreur = 0;
    if (!BenchModerne(profondeur, AfficherPosition, nullptr, total, erreur, nnue)) {
        std::fprintf(stderr, "skarvolin-bench: position %d is not legal\n", erreur);
        return 1;
    }
    const double nps = total.Millisecondes > 0
                           ? static_cast<double>(total.Noeuds) * 1000.0 / total.Millisecondes
                           : 0;
    std::printf("nodes %llu time %.0f ms nps %.0f\n", static_cast<unsigned long long>(total.Noeuds),
                total.Millisecondes, nps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool avec = argc >= 2 && std::strcmp(argv[1], "--modern-nnue") == 0;
    const bool sans = argc >= 2 && std::strcmp(argv[1], "--modern-tapered") == 0;
    if (argc >= 2 && (std::strcmp(argv[1], "--modern") == 0 || avec || sans)) {
        const bool nnue = avec || (!sans && NnueParDefaut);
        if (argc > 3) return Usage("--modern takes one DEPTH at most");
        int32_t profondeur = ProfondeurBenchModerne;
        if (argc == 3) {
            char* fin = nullptr;
            const long lu = std::strtol(argv[2], &fin, 10);
            if (*argv[2] == 0 || *fin != 0 || lu < 1 || lu > 100) return Usage("DEPTH is 1..100");
            profondeur = static_cast<int32_t>(lu);
        }
        return Moderne(profondeur, nnue);
    }
    if (argc > 2) return Usage("one argument at most");
    if (argc == 2 && std::strcmp(argv[1], "positions") == 0) {
        for (const char* p : PositionsBench) std::printf("position startpos moves %s\n", p);
        return 0;
    }
    int32_t profondeur = ProfondeurParDefaut;
    if (argc == 2) {
        char* fin = nullptr;
        const long lu = std::strtol(argv[1], &fin, 10);
        if (*argv[1] == 0 || *fin != 0 || lu < 1 || lu > 100) return Usage("DEPTH is 1..100");
        profondeur = static_cast<int32_t>(lu);
    }

    TSkarvolin* moteur = CreerSkarvolin();
    uint64_t noeuds = 0;
    double millisecondes = 0;
    int numero = 0;
    for (const char* p : PositionsBench) {
        ++numero;
        NouvellePartie(*moteur);
        if (const std::string erreur(JouerCoupsTexte(moteur->Position, p)); !erreur.empty()) {
            std::fprintf(stderr, "skarvolin-bench: position %d: %s is not legal\n", numero,
                         erreur.c_str());
            DetruireSkarvolin(moteur);
            return 1;
        }
        moteur->ProfondeurLimite = profondeur;
        TBilanRecherche bilan{};
        const auto debut = std::chrono::steady_clock::now();
        const TTexteCoup coup = Reflechir(*moteur, CanalMuet, LimitesSansChrono(), &bilan);
        const std::chrono::duration<double, std::milli> duree =
            std::chrono::steady_clock::now() - debut;
        noeuds += bilan.NbNoeudsTotal;
        millisecondes += duree.count();
        std::printf("position %2d depth %d nodes %llu time %.0f ms bestmove %s\n", numero,
                    bilan.Profondeur, static_cast<unsigned long long>(bilan.NbNoeudsTotal),
                    duree.count(), coup.EstVide() ? "0000" : coup.Car);
    }
    DetruireSkarvolin(moteur);
    const double nps = millisecondes > 0 ? static_cast<double>(noeuds) * 1000.0 / millisecondes : 0;
    std::printf("nodes %llu time %.0f ms nps %.0f\n", static_cast<unsigned long long>(noeuds),
                millisecondes, nps);
    return 0;
}
