/*
 * Turns one console line into one handler call. The line is lower-cased into the session's buffer,
 * then compared with the table's rows from the top, and the first match runs its handler with the
 * engine, the whole line and the reply channel. Handlers share one signature, so a new command
 * needs only a function and a row.
 */
#include "front/interpreteur.h"

#include <array>

#include "commands/console_commandes.h"
#include "commands/go.h"
#include "commands/partie.h"

namespace {

using TBranche = void (*)(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal);

// One row of the dispatch table: the whole line equals one of the texts, or begins
// with one of them (blanks included).
struct TRangee {
    bool Egal;
    std::array<std::string_view, 3> Textes;  // unused slots are empty
    TBranche Branche;
};

void CommandeUci(TSkarvolin&, std::string_view, const TCanal& canal) {
    canal.Ecrire({"id name ", NomMoteur});
    canal.Ecrire({"id author ", AuteurMoteur});
    canal.Ecrire("uciok");
}

void CommandePret(TSkarvolin&, std::string_view, const TCanal& canal) {
    canal.Ecrire("readyok");
}

// Drops the line, which CommandeTest does not take, to fit the table's signature.
void CommandeTestRapide(TSkarvolin& moteur, std::string_view, const TCanal& canal) {
    CommandeTest(moteur, canal);
}

// The fourteen rows, tried from the top; no line can match two of them.
const TRangee TableCommandes[] = {
    {true, {"uci"}, CommandeUci},
    {true, {"isready"}, CommandePret},
    {true, {"ucinewgame"}, CommandeNouvellePartie},
    {false, {"position "}, CommandePosition},
    {false, {"go"}, CommandeGo},
    {true, {"help", "aide"}, CommandeAide},
    {true, {"test", "t"}, CommandeTestRapide},
    {true, {"echiquier", "board", "bd"}, CommandeEchiquier},
    {false, {"coup ", "move ", "cp "}, CommandeCoup},
    {true, {"reprendre", "takeback"}, CommandeReprendre},
    {true, {"lc"}, CommandeListeCoups},
    {true, {"infos", "info"}, CommandeInfos},
    {false, {"dep "}, CommandeDep},
    {false, {"roiechec "}, CommandeRoiEchec},
};

bool Correspond(const TRangee& rangee, std::string_view ligne) {
    for (const std::string_view texte : rangee.Textes) {
        // Every string starts with an empty text, so without this skip the spare slots of the "go"
        // row would match any line.
        if (texte.empty()) continue;
        // "go" and "go depth 5" both match the prefix "go", while a bare "coup" fails "coup " for
        // want of its blank.
        if (rangee.Egal ? ligne == texte : ligne.starts_with(texte)) return true;
    }
    return false;
}

}  // namespace

void InterpreterCommande(TSession& s, std::string_view ligne) {
    // A line longer than the buffer is dropped whole, never cut.
    if (ligne.empty() || ligne.size() > sizeof(s.Minuscules)) return;
    for (size_t i = 0; i < ligne.size(); ++i) {
        const char c = ligne[i];
        s.Minuscules[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view minuscules(s.Minuscules, ligne.size());
    for (const TRangee& rangee : TableCommandes) {
        if (Correspond(rangee, minuscules)) {
            // The view points into the session's buffer, which the next command overwrites.
            rangee.Branche(*s.Moteur, minuscules, s.Canal);
            return;
        }
    }
}
