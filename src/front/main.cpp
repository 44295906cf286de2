// Skarvolin's entry point: the console channel, the one engine object, the
// banner, then one command line at a time until a quit word or the end of input.
#include <string_view>

#include "commands/commande.h"
#include "front/console.h"
#include "front/interpreteur.h"
#include "platform/plateforme.h"
#include "position/moteur.h"
#include "position/nouvelle_partie.h"

int main() {
    // Start-up: the channel, the engine object on the starting position (so that
    // every command has a position before the first "ucinewgame"), the banner.
    InitialiserConsole();
    TSkarvolin* moteur = CreerSkarvolin();
    NouvellePartie(*moteur);
    EcrireLigne(Banniere);

    // The loop: poll, pause while nothing is waiting, one line at a time. The end
    // of input ends the session as "quit" does: an engine whose interface has died
    // must not wait for ever.
    for (;;) {
        const int32_t n = EntreeDisponible();
        if (n == EntreeTerminee) break;
        if (n == 0) {
            PlateformePause();
            continue;
        }
        std::string_view ligne;
        LireLigne(n, ligne);
        if (ligne == "quit" || ligne == "q") break;
        InterpreterCommande(*moteur, ligne, EcrireLigne);
    }

    DetruireSkarvolin(moteur);
    return 0;
}
