// Skarvolin's entry point: the protocol the argument chooses, the console
// channel, the one engine object, then one command line at a time until a quit
// word or the end of input.
#include <string_view>

#include "commands/commande.h"
#include "front/console.h"
#include "front/interpreteur.h"
#include "front/session.h"
#include "front/uci_complet.h"
#include "platform/plateforme.h"

namespace {

constexpr std::string_view Usage =
    "usage: skarvolin [--full-uci]\n"
    "  without an argument: the engine's own UCI subset and the console commands\n"
    "  --full-uci: the whole UCI protocol (options, FEN positions, every go limit, stop, ponder)\n";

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

}  // namespace

int main(int argc, char** argv) {
    // The protocol: none but the default without an argument.
    bool complet = false;
    if (argc == 2 && std::string_view(argv[1]) == "--full-uci") {
        complet = true;
    } else if (argc != 1) {
        PlateformeEcrire(PlateformeErreurStandard(), Usage.data(), Usage.size());
        return 2;
    }

    // Start-up: the session with its engine object on the starting position (so
    // that every command has a position before the first "ucinewgame"), the channel.
    TSession* s = CreerSession();
    InitialiserConsole(s->Console);
    if (complet) {
        BoucleUciComplete(*s);
    } else {
        BoucleExacte(*s);
    }
    DetruireSession(s);
    return 0;
}
