// Skarvolin's entry point: the protocol the argument chooses, the console
// channel, the one engine object, then one command line at a time until a quit
// word or the end of input.
#include <cstdio>
#include <string_view>

#include "commands/bench.h"
#include "commands/commande.h"
#include "front/console.h"
#include "front/interpreteur.h"
#include "front/session.h"
#include "front/uci_complet.h"
#include "platform/plateforme.h"

namespace {

constexpr std::string_view Usage =
    "usage: skarvolin [--full-uci | bench]\n"
    "  without an argument: the engine's own UCI subset and the console commands\n"
    "  --full-uci: the whole UCI protocol (options, FEN positions, every go limit, stop, ponder)\n"
    "  bench: the modern search's bench, ending with the line \"N nodes N nps\"\n";

// The default protocol: the banner, then the dispatch table, line by line. The
// end of input ends the session as "quit" does: an engine whose interface has
// died must not wait for ever.
void BoucleExacte(TSession& s) {
    EcrireLigne(s.Console, Banniere);
    std::string_view ligne;
    while (AttendreLigne(s.Console, ligne) && ligne != "quit" && ligne != "q") {
        InterpreterCommande(s, ligne);
    }
}

// The modern search's bench as distributed testing frameworks run it: one line
// per position, then the node count and the speed on the last line.
void LigneBench(void* contexte, const TBenchPosition& p) {
    char ligne[160];
    const int n = std::snprintf(ligne, sizeof ligne,
                                "position %2d depth %d nodes %llu time %.0f ms bestmove %s\n",
                                p.Numero, p.Profondeur, static_cast<unsigned long long>(p.Noeuds),
                                p.Millisecondes, p.Coup.Car);
    if (n > 0) PlateformeEcrire(*static_cast<TPoignee*>(contexte), ligne, static_cast<size_t>(n));
}

int Bench() {
    TPoignee sortie = PlateformeSortieStandard();
    TBenchTotal total{};
    int32_t erreur = 0;
    if (!BenchModerne(ProfondeurBenchModerne, LigneBench, &sortie, total, erreur)) return 1;
    const double nps = total.Millisecondes > 0
                           ? static_cast<double>(total.Noeuds) * 1000.0 / total.Millisecondes
                           : 0;
    char ligne[80];
    const int n = std::snprintf(ligne, sizeof ligne, "%llu nodes %.0f nps\n",
                                static_cast<unsigned long long>(total.Noeuds), nps);
    if (n > 0) PlateformeEcrire(sortie, ligne, static_cast<size_t>(n));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The protocol: none but the default without an argument; "bench" searches
    // the bench and ends.
    // A build for a distributed testing framework (the root Makefile), whose
    // engines start without arguments, speaks the whole protocol by default.
#ifdef SKARVOLIN_COMPLET_PAR_DEFAUT
    bool complet = argc == 1;
#else
    bool complet = false;
#endif
    if (argc == 2 && std::string_view(argv[1]) == "--full-uci") {
        complet = true;
    } else if (argc == 2 && std::string_view(argv[1]) == "bench") {
        return Bench();
    } else if (argc != 1) {
        PlateformeEcrire(PlateformeErreurStandard(), Usage.data(), Usage.size());
        return 2;
    }

    // Start-up: the session on the starting position (the default mode's engine
    // object, the full mode's game), so that every command has a position before
    // the first "ucinewgame"; then the channel.
    if (complet) {
        TSessionComplete* s = CreerSessionComplete();
        InitialiserConsole(s->Console);
        BoucleUciComplete(*s);
        DetruireSessionComplete(s);
    } else {
        TSession* s = CreerSession();
        InitialiserConsole(s->Console);
        BoucleExacte(*s);
        DetruireSession(s);
    }
    return 0;
}
