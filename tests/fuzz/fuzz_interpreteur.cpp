// libFuzzer target: arbitrary bytes, cut into command lines the way the console
// channel cuts them, handed to InterpreterCommande on one session (and its engine
// object) that lives for the whole run. Games therefore lengthen from one input to the next, and
// take-backs, console commands, searches and new games mix freely.
//
// Searches are kept short: every line that begins with "go" is handed over as a
// plain "go", and the depth limit stops "go" and "test" after one iteration.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "front/interpreteur.h"
#include "front/session.h"
#include "search/classic/moteur.h"

namespace {

TSession* Session = nullptr;

bool EstFinDeLigne(unsigned char c) {
    return c == '\n' || c == '\r';
}

// Every reply is one line: a line end inside it would split it for the reader.
void Ecrire(void*, const std::string_view* morceaux, int32_t nombre) {
    for (int32_t i = 0; i < nombre; ++i) {
        for (char c : morceaux[i]) {
            if (c == '\n' || c == '\r' || c == '\0') __builtin_trap();
        }
        std::fwrite(morceaux[i].data(), 1, morceaux[i].size(), stdout);
    }
    std::fputc('\n', stdout);
}

// What the main loop does with one line taken from the channel.
void TraiterLigne(std::string_view brute) {
    size_t debut = 0;
    size_t fin = brute.size();
    while (debut < fin && static_cast<unsigned char>(brute[debut]) < 33) ++debut;
    while (fin > debut && static_cast<unsigned char>(brute[fin - 1]) < 33) --fin;
    std::string_view ligne = brute.substr(debut, fin - debut);

    // The quit words would end the process; here the session goes on.
    if (ligne == "quit" || ligne == "q") return;

    const bool estGo = ligne.size() >= 2 && (ligne[0] | 0x20) == 'g' && (ligne[1] | 0x20) == 'o';
    InterpreterCommande(*Session, estGo ? std::string_view("go") : ligne);

    // Whatever came in, the game stays within the per-ply arrays.
    const TSkarvolin& m = *Session->Moteur;
    if (m.Position.Ply < 1 || m.Position.Ply > PlyMaximum) __builtin_trap();
    if (m.Position.Trait != Blanc && m.Position.Trait != Noir) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The default protocol's channel, its lines checked on their way out.
    Session = CreerSession();
    Session->Canal.EcrireMorceaux = Ecrire;
    Session->Moteur->ProfondeurLimite = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille) {
    // CR and LF each end a line; a NUL cuts the line, the rest up to its end is
    // dropped; a last line without its end is still a line (end of input).
    std::string ligne;
    bool coupee = false;
    bool enCours = false;
    for (size_t i = 0; i < taille; ++i) {
        const unsigned char c = octets[i];
        if (EstFinDeLigne(c)) {
            TraiterLigne(ligne);
            ligne.clear();
            coupee = false;
            enCours = false;
            continue;
        }
        enCours = true;
        if (c == 0) coupee = true;
        if (!coupee) ligne.push_back(static_cast<char>(c));
    }
    if (enCours) TraiterLigne(ligne);
    return 0;
}
