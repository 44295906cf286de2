// skarvolin-web: a local web server that shows a board in the browser and runs
// one engine child per open page, as a chess interface does.
//
//   skarvolin-web [--port N] [--host ADDRESS [--allow-remote]] [--engine PATH]

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "fichiers.h"
#include "platform/processus.h"
#include "serveur.h"
#include "validation.h"

namespace {

namespace fs = std::filesystem;

// Looked up beside the executable; the working directory serves only when the program's own path
// is unknown.
constexpr const char* DossierFichiers = "skarvolin-web-files";

// The result is the exit status for bad arguments. The help path prints to stdout and drops it
// with a comma, so asking for help exits with 0.
int Usage(const char* message, FILE* sortie = stderr) {
    std::fprintf(
        sortie,
        "skarvolin-web: %s\n"
        "usage: skarvolin-web [--port N] [--host ADDRESS [--allow-remote]] [--engine PATH]\n"
        "  --port N        the port to listen on (default %d; 0 picks a free one)\n"
        "  --host ADDRESS  the address to listen on (default 127.0.0.1); one that\n"
        "                  other machines can reach also needs --allow-remote\n"
        "  --allow-remote  listen on such an address: anyone who reaches it may use\n"
        "                  the board and its engines, with no password\n"
        "  --engine PATH   the engine, started with --full-uci (default: the\n"
        "                  skarvolin executable next to skarvolin-web)\n",
        message, PortParDefaut);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PlateformePreparerDemandeFin();
    TOptions options;
    std::string erreur;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
        return Usage("a board in the browser for the Skarvolin chess engine", stdout), 0;
    if (!LireOptions(argc, argv, options, erreur)) return Usage(erreur.c_str());

    const fs::path programme = PlateformeCheminProgramme();
    const fs::path dossier = programme.empty() ? fs::current_path() : programme.parent_path();
    if (options.Moteur.empty())
        options.Moteur =
            (dossier / (std::string("skarvolin") + PlateformeSuffixeProgramme())).string();
    // Engines are started only when a page opens a game, so a wrong path is caught here, at
    // start-up, rather than in the browser.
    if (!fs::is_regular_file(options.Moteur)) {
        std::fprintf(stderr,
                     "skarvolin-web: no engine at %s (build it, or name one with --engine)\n",
                     options.Moteur.c_str());
        return 1;
    }
    const fs::path racine = dossier / DossierFichiers;
    // This must come before ChargerFichiers, whose directory iterator throws when the root does
    // not exist.
    if (!fs::is_regular_file(racine / "index.html")) {
        std::fprintf(stderr, "skarvolin-web: the page's files are missing from %s\n",
                     racine.string().c_str());
        return 1;
    }
    if (options.Distant && !EstBouclage(options.Hote))
        std::fprintf(stderr,
                     "skarvolin-web: warning: listening on %s, which other machines may reach: "
                     "anyone who does can use the board and run its engines, with no password\n",
                     options.Hote.c_str());
    TServeurWeb serveur(options, ChargerFichiers(racine));
    // Listening comes before the address is printed: with --port 0, Port() gives the real number
    // only after Ecouter has succeeded.
    if (!serveur.Ecouter(erreur)) {
        std::fprintf(stderr, "skarvolin-web: %s\n", erreur.c_str());
        return 1;
    }
    std::printf("skarvolin-web: open http://%s:%d/ in your browser (engine: %s; Ctrl-C ends)\n",
                options.Hote == "0.0.0.0" ? "127.0.0.1" : options.Hote.c_str(), serveur.Port(),
                options.Moteur.c_str());
    // Servir blocks until the end, and a piped stdout is buffered: without the flush, a program
    // waiting for this line would not see it.
    std::fflush(stdout);
    // Servir keeps the main thread, so the wait for the end request has a thread of its own; its
    // call to Arreter is what makes Servir return.
    std::thread fin([&serveur] {
        PlateformeAttendreDemandeFin();
        serveur.Arreter();
    });
    fin.detach();
    serveur.Servir();
    return 0;
}
