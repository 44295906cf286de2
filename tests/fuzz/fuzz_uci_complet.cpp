// libFuzzer target of the full-UCI mode: arbitrary bytes, cut into lines the way
// the console channel cuts them, answered by RepondreUci on one session that lives
// for the whole run. The lines after a "go" are the lines that come during its
// search: the session's line source hands them to the front end's own handling
// (stop, isready, ponderhit, quit, a line that needs the search ended), and the
// end of the input during a search is the end of input, which quits. An empty
// line there stands for a poll at which nothing has come yet.
//
// Searches stay short: the depth limit caps every "go" at three iterations, so
// "go infinite" or a ponder search without its "stop" ends at the input's end.
//
// Checked: every line written is one line; after every line the position is
// coherent and within the per-ply arrays; every bestmove, ponder move and pv
// line is legal in the position the last "position" set up (set up again on a
// second engine object), with "bestmove 0000" only when there is no legal move,
// and the engine's board is that position again once the search has answered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "position/coherence.h"
#include "commands/partie_complete.h"
#include "front/console.h"
#include "front/session.h"
#include "front/uci_complet.h"
#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/nouvelle_partie.h"

namespace {

TSession* Session = nullptr;
TSkarvolin* Arbitre = nullptr;  // the last position set up, rebuilt to check the answers
bool ArbitreAJour = false;

// The lines of the current input, and the next one to hand out.
std::vector<std::string_view> Lignes;
size_t Suivante = 0;

std::string LigneEcrite;  // the line being checked, reused

[[noreturn]] void Echec(const char* quoi, std::string_view detail) {
    std::fprintf(stderr, "fuzz-uci-complet: %s: '%.*s'\n", quoi, static_cast<int>(detail.size()),
                 detail.data());
    __builtin_trap();
}

std::string_view Mot(std::string_view& reste) {
    while (!reste.empty() && (reste.front() == ' ' || reste.front() == '\t'))
        reste.remove_prefix(1);
    size_t fin = 0;
    while (fin < reste.size() && reste[fin] != ' ' && reste[fin] != '\t') ++fin;
    const std::string_view mot = reste.substr(0, fin);
    reste.remove_prefix(fin);
    return mot;
}

// The arbiter on the session's last position set up whole (the starting position
// when none is): the line kept is one the session accepted, so it reads again.
void PreparerArbitre() {
    if (ArbitreAJour) return;
    ArbitreAJour = true;
    const TEtatUci& u = Session->Uci;
    if (!u.PositionValide) {
        PositionInitiale(*Arbitre);
        return;
    }
    std::string_view reste = u.Position.Vue();
    while (!reste.empty() && Mot(reste) != "position") {
    }
    std::string_view fen;
    if (Mot(reste) == "fen") {
        // Its fields run up to "moves" or the end of the line.
        std::string_view r = reste;
        size_t fin = reste.size();
        for (std::string_view w = Mot(r); !w.empty(); w = Mot(r)) {
            if (w == "moves") {
                fin = static_cast<size_t>(w.data() - reste.data());
                break;
            }
        }
        fen = NettoyerLigne(reste.substr(0, fin));
        reste.remove_prefix(fin);
    }
    std::string_view coups = reste;
    if (Mot(coups) != "moves") coups = {};
    const TRefusPosition refus = PoserPosition(*Arbitre, fen, coups);
    if (!refus.Raison.empty())
        Echec("the position kept by the session does not set up", refus.Raison);
}

// The coordinate moves of a line, each legal where it stands, from the arbiter's
// position (which is left as it was).
void VerifierCoups(std::string_view coups, std::string_view ligne) {
    TSkarvolin& a = *Arbitre;
    int32_t joues = 0;
    for (std::string_view texte = Mot(coups); !texte.empty(); texte = Mot(coups)) {
        TCoupLigne c;
        if (!CoupLegalDuTexte(a, texte, c)) Echec("illegal move written", ligne);
        JouerCoup(a, c.Depart, c.Arrivee, c.Promotion);
        ++joues;
    }
    for (; joues > 0; --joues) AnnulerCoup(a);
}

// "bestmove X" or "bestmove X ponder Y", each legal, or "bestmove 0000" when
// there is no legal move; the board is then the position set up.
void VerifierMeilleurCoup(std::string_view ligne) {
    PreparerArbitre();
    TSkarvolin& a = *Arbitre;
    std::string_view reste = ligne;
    Mot(reste);
    const std::string_view coup = Mot(reste);
    const std::string_view motPonder = Mot(reste);
    const std::string_view ponder = Mot(reste);
    if (!Mot(reste).empty() || (motPonder.empty() != ponder.empty()) ||
        (!motPonder.empty() && motPonder != "ponder"))
        Echec("malformed bestmove", ligne);
    if (coup == "0000") {
        GenererCoups(a);
        if (!motPonder.empty() || a.ListeCoups[a.Ply].NbCoups != 0)
            Echec("bestmove 0000 with legal moves", ligne);
    } else {
        static std::string coups;
        coups.assign(coup);
        if (!ponder.empty()) coups.append(" ").append(ponder);
        VerifierCoups(coups, ligne);
    }
    const TSkarvolin& m = *Session->Moteur;
    if (EcrireFen(m).Vue() != EcrireFen(a).Vue() || m.CleHachage != a.CleHachage)
        Echec("the board after the search is not the position set up", EcrireFen(m).Vue());
    // The next search may start from another position.
    ArbitreAJour = false;
}

// A report's pv and currmove, legal from the search's root.
void VerifierRapport(std::string_view ligne) {
    const size_t pv = ligne.find(" pv ");
    const size_t courant = ligne.find(" currmove ");
    if (pv == std::string_view::npos && courant == std::string_view::npos) return;
    PreparerArbitre();
    if (pv != std::string_view::npos) VerifierCoups(ligne.substr(pv + 4), ligne);
    if (courant != std::string_view::npos) {
        std::string_view reste = ligne.substr(courant + 10);
        VerifierCoups(Mot(reste), ligne);
    }
}

// The session's channel writes here: each line checked, then shown.
void Ecrire(void*, const std::string_view* morceaux, int32_t nombre) {
    LigneEcrite.clear();
    for (int32_t i = 0; i < nombre; ++i) LigneEcrite.append(morceaux[i]);
    for (char c : LigneEcrite) {
        if (c == '\n' || c == '\r' || c == '\0') Echec("a line end inside a line", LigneEcrite);
    }
    const std::string_view ligne = LigneEcrite;
    if (ligne.starts_with("bestmove")) {
        VerifierMeilleurCoup(ligne);
    } else if (ligne.starts_with("info ") && !ligne.starts_with("info string")) {
        VerifierRapport(ligne);
    }
    std::fwrite(ligne.data(), 1, ligne.size(), stdout);
    std::fputc('\n', stdout);
}

// The search's stop question: an empty line next means nothing has come yet at
// this poll (so the input says how far a search gets before its "stop");
// otherwise the front end reads the lines that have come.
bool (*ArretUci)(void*) = nullptr;
bool ArretDemande(void* contexte) {
    if (Suivante < Lignes.size() && Lignes[Suivante].empty()) {
        ++Suivante;
        return false;
    }
    return ArretUci(contexte);
}

// The lines that come during a search: the rest of the input, then its end.
int32_t LireSuivante(void*, std::string_view& ligne) {
    if (Suivante == Lignes.size()) return EntreeTerminee;
    ligne = Lignes[Suivante++];
    return 1;
}

void VerifierEtat() {
    const TSkarvolin& m = *Session->Moteur;
    if (m.Ply < 1 || m.Ply > PlyMaximum) Echec("ply out of the arrays", {});
    if (m.Trait != Blanc && m.Trait != Noir) Echec("no side to move", {});
    if (const char* ecart = Incoherence(m)) Echec("incoherent position", ecart);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Session = CreerSession();
    PreparerUci(*Session);
    Session->Canal.EcrireMorceaux = Ecrire;
    ArretUci = Session->Canal.ArretDemande;
    Session->Canal.ArretDemande = ArretDemande;
    Session->Uci.Source = TSourceLignes{nullptr, LireSuivante};
    Session->Moteur->ProfondeurLimite = 3;
    Arbitre = CreerSkarvolin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille) {
    // The lines as the console hands them: CR and LF each end one, a last line
    // without its end is still one, a line longer than the channel holds is dropped,
    // and each is cut at a NUL and trimmed.
    const std::string_view texte(reinterpret_cast<const char*>(octets), taille);
    Lignes.clear();
    Suivante = 0;
    for (size_t debut = 0; debut < texte.size();) {
        size_t fin = texte.find_first_of("\r\n", debut);
        if (fin == std::string_view::npos) fin = texte.size();
        if (fin - debut <= static_cast<size_t>(LongueurLigneMaximale))
            Lignes.push_back(NettoyerLigne(texte.substr(debut, fin - debut)));
        debut = fin + 1;
    }

    // The session goes on from the last input: a quit or the end of input would
    // have ended the process, here they only end this input.
    Session->Uci.Quitter = false;
    Session->Uci.LigneEnAttente = false;
    ArbitreAJour = false;
    while (Suivante < Lignes.size()) {
        const bool suite = RepondreUci(*Session, Lignes[Suivante++]);
        ArbitreAJour = false;
        VerifierEtat();
        if (!suite) break;
    }
    return 0;
}
