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

#include "movegen/coups_legaux.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/recherche_moderne.h"
#include "search/reflechir.h"

namespace {

// The start and positions reached by real openings and middlegames.
constexpr const char* Positions[] = {
    "",
    // Ruy Lopez, closed
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8",
    // Sicilian, Najdorf with 6.Be3 e5
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6",
    // Queen's Gambit Declined, orthodox
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7",
    // King's Indian, classical
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 f1e2 e7e5 e1g1 b8c6 d4d5 c6e7",
    // French, Winawer
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5 a2a3 b4c3 b2c3 g8e7",
    // Caro-Kann, classical
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6 h2h4 h7h6 g1f3 b8d7",
    // Giuoco Piano, Moeller lines
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d4 e5d4 c3d4 c5b4 c1d2 b4d2 b1d2 d7d5",
    // English, four knights
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5 c4d5 f6d5 f1g2 d5b6 e1g1 f8e7",
    // Slav, main line
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4 a2a4 c8f5 e2e3 e7e6 f1c4 f8b4 e1g1 e8g8 d1e2",
    // Sicilian Dragon, Yugoslav attack
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6 c1e3 f8g7 f2f3 e8g8 d1d2 b8c6 f1c4 "
    "c8d7 e1c1",
    // Morphy's opera game, before the combination
    "e2e4 e7e5 g1f3 d7d6 d2d4 c8g4 d4e5 g4f3 d1f3 d6e5 f1c4 g8f6 f3b3 d8e7 b1c3 c7c6 c1g5 "
    "b7b5 c3b5 c6b5 c4b5 b8d7 e1c1",
};

constexpr int32_t ProfondeurParDefaut = 6;
constexpr int32_t ProfondeurModerneParDefaut = 13;
constexpr int32_t TableModerneMo = 16;

int Usage(const char* message) {
    std::fprintf(stderr,
                 "skarvolin-bench: %s\nusage: skarvolin-bench [DEPTH | positions | --modern "
                 "[DEPTH] | --modern-nnue [DEPTH] | --modern-tapered [DEPTH]]\n",
                 message);
    return 2;
}

int BenchModerne(int32_t profondeur, bool nnue) {
    TPosition* m = CreerPosition();
    TChercheurModerne* c = CreerChercheurModerne(TableModerneMo);
    FixerNnueModerne(*c, nnue);
    uint64_t noeuds = 0;
    double millisecondes = 0;
    int numero = 0;
    for (const char* p : Positions) {
        ++numero;
        PositionInitiale(*m);
        ViderChercheurModerne(*c);
        if (const std::string erreur(JouerCoupsTexte(*m, p)); !erreur.empty()) {
            std::fprintf(stderr, "skarvolin-bench: position %d: %s is not legal\n", numero,
                         erreur.c_str());
            return 1;
        }
        TDemandeModerne d{};
        d.TempsFixe = -1;
        d.Profondeur = profondeur;
        const auto debut = std::chrono::steady_clock::now();
        const TResultatRecherche r = RechercherModerne(*c, *m, CanalMuet, d);
        const std::chrono::duration<double, std::milli> duree =
            std::chrono::steady_clock::now() - debut;
        noeuds += r.Bilan.NbNoeudsTotal;
        millisecondes += duree.count();
        const TTexteCoup coup = TexteCoup(*m, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion);
        std::printf("position %2d depth %d nodes %llu time %.0f ms score %d bestmove %s\n", numero,
                    r.Bilan.Profondeur, static_cast<unsigned long long>(r.Bilan.NbNoeudsTotal),
                    duree.count(), ScoreModerne(*c), coup.Car);
    }
    DetruireChercheurModerne(c);
    DetruirePosition(m);
    const double nps = millisecondes > 0 ? static_cast<double>(noeuds) * 1000.0 / millisecondes : 0;
    std::printf("nodes %llu time %.0f ms nps %.0f\n", static_cast<unsigned long long>(noeuds),
                millisecondes, nps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool avec = argc >= 2 && std::strcmp(argv[1], "--modern-nnue") == 0;
    const bool sans = argc >= 2 && std::strcmp(argv[1], "--modern-tapered") == 0;
    if (argc >= 2 && (std::strcmp(argv[1], "--modern") == 0 || avec || sans)) {
        const bool nnue = avec || (!sans && NnueParDefaut);
        if (argc > 3) return Usage("--modern takes one DEPTH at most");
        int32_t profondeur = ProfondeurModerneParDefaut;
        if (argc == 3) {
            char* fin = nullptr;
            const long lu = std::strtol(argv[2], &fin, 10);
            if (*argv[2] == 0 || *fin != 0 || lu < 1 || lu > 100) return Usage("DEPTH is 1..100");
            profondeur = static_cast<int32_t>(lu);
        }
        return BenchModerne(profondeur, nnue);
    }
    if (argc > 2) return Usage("one argument at most");
    if (argc == 2 && std::strcmp(argv[1], "positions") == 0) {
        for (const char* p : Positions) std::printf("position startpos moves %s\n", p);
        return 0;
    }
    int32_t profondeur = ProfondeurParDefaut;
    if (argc == 2) {
        char* fin = nullptr;
        const long lu = std::strtol(argv[1], &fin, 10);
        if (*argv[1] == 0 || *fin != 0 || lu < 1 || lu > 100) return Usage("DEPTH is 1..100");
        profondeur = static_cast<int32_t>(lu);
    }

    TSkarvolin* m = CreerSkarvolin();
    uint64_t noeuds = 0;
    double millisecondes = 0;
    int numero = 0;
    for (const char* p : Positions) {
        ++numero;
        NouvellePartie(*m);
        if (const std::string erreur(JouerCoupsTexte(m->Position, p)); !erreur.empty()) {
            std::fprintf(stderr, "skarvolin-bench: position %d: %s is not legal\n", numero,
                         erreur.c_str());
            DetruireSkarvolin(m);
            return 1;
        }
        m->ProfondeurLimite = profondeur;
        TBilanRecherche bilan{};
        const auto debut = std::chrono::steady_clock::now();
        const TTexteCoup coup = Reflechir(*m, CanalMuet, LimitesSansChrono(), &bilan);
        const std::chrono::duration<double, std::milli> duree =
            std::chrono::steady_clock::now() - debut;
        noeuds += bilan.NbNoeudsTotal;
        millisecondes += duree.count();
        std::printf("position %2d depth %d nodes %llu time %.0f ms bestmove %s\n", numero,
                    bilan.Profondeur, static_cast<unsigned long long>(bilan.NbNoeudsTotal),
                    duree.count(), coup.EstVide() ? "0000" : coup.Car);
    }
    DetruireSkarvolin(m);
    const double nps = millisecondes > 0 ? static_cast<double>(noeuds) * 1000.0 / millisecondes : 0;
    std::printf("nodes %llu time %.0f ms nps %.0f\n", static_cast<unsigned long long>(noeuds),
                millisecondes, nps);
    return 0;
}
