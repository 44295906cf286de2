// The full-UCI session that the fuzz targets drive, and the checks on every line
// it writes (see session_uci.h).
#include "session_uci.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/partie_complete.h"
#include "front/console.h"
#include "front/uci_complet.h"
#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/coherence.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/nouvelle_partie.h"
#include "search/modern/chercheur.h"

namespace fuzz_uci {
namespace {

TSessionComplete* Session = nullptr;
TPosition* Arbitre = nullptr;  // the last position set up, rebuilt to check the answers
bool ArbitreAJour = false;

std::string LigneEcrite;  // the line being checked, reused
std::mutex Verrou;        // the session and its search thread both write

[[noreturn]] void Echec(const char* quoi, std::string_view detail) {
    std::fprintf(stderr, "fuzz: %s: '%.*s'\n", quoi, static_cast<int>(detail.size()),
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
    const TPartieComplete& p = Session->Partie;
    if (!p.PositionValide) {
        PositionInitiale(*Arbitre);
        return;
    }
    std::string_view reste = p.Ligne.Vue();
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
    TPosition& a = *Arbitre;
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
    TPosition& a = *Arbitre;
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
    const TPosition& pos = *Session->Partie.Position;
    if (EcrireFen(pos).Vue() != EcrireFen(a).Vue() || pos.CleHachage != a.CleHachage)
        Echec("the board after the search is not the position set up", EcrireFen(pos).Vue());
    // The next search may start from another position.
    ArbitreAJour = false;
}

// A report's pv and currmove, legal from the search's root; its wdl, three per
// mille summing to 1000.
void VerifierRapport(std::string_view ligne) {
    if (const size_t wdl = ligne.find(" wdl "); wdl != std::string_view::npos) {
        std::string_view reste = ligne.substr(wdl + 5);
        int64_t somme = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const std::string_view n = Mot(reste);
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != n.npos)
                Echec("malformed wdl", ligne);
            somme += std::stoi(std::string(n));
        }
        if (somme != 1000) Echec("wdl not summing to 1000", ligne);
    }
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
    const std::lock_guard<std::mutex> verrou(Verrou);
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

}  // namespace

// A Hash size past what a fuzzing process may hold: such a line is not sent.
bool TableTropGrande(std::string_view ligne) {
    std::string minuscules(ligne);
    for (char& c : minuscules) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const size_t hash = minuscules.find("hash");
    const size_t valeur = minuscules.find("value", hash == std::string::npos ? 0 : hash);
    if (hash == std::string::npos || valeur == std::string::npos) return false;
    std::string_view reste = std::string_view(minuscules).substr(valeur + 5);
    const std::string_view nombre = Mot(reste);
    return nombre.size() > 2 || (nombre.size() == 2 && nombre > "64");
}

namespace {

void VerifierEtat() {
    const TPosition& pos = *Session->Partie.Position;
    if (pos.Ply < 1 || pos.Ply > PlyMaximum) Echec("ply out of the arrays", {});
    if (pos.Trait != Blanc && pos.Trait != Noir) Echec("no side to move", {});
    if (const char* ecart = Incoherence(pos)) Echec("incoherent position", ecart);
}

}  // namespace

void Initialiser() {
    Session = CreerSessionComplete();
    PreparerUci(*Session);
    Session->Canal.EcrireMorceaux = Ecrire;
    Session->Partie.ProfondeurLimite = 3;
    Arbitre = CreerPosition();
}

TSessionComplete& SessionFuzz() {
    return *Session;
}

void Decouper(std::string_view texte, std::vector<std::string_view>& lignes) {
    lignes.clear();
    for (size_t debut = 0; debut < texte.size();) {
        size_t fin = texte.find_first_of("\r\n", debut);
        if (fin == std::string_view::npos) fin = texte.size();
        if (fin - debut <= static_cast<size_t>(LongueurLigneMaximale))
            lignes.push_back(NettoyerLigne(texte.substr(debut, fin - debut)));
        debut = fin + 1;
    }
}

void DebuterEntree() {
    const std::lock_guard<std::mutex> verrou(Verrou);
    ArbitreAJour = false;
}

bool Repondre(std::string_view ligne) {
    if (TableTropGrande(ligne)) return true;
    const bool suite = RepondreUci(*Session, ligne);
    if (RechercheEnCours(*Session)) return suite;  // the position is the search's
    const std::lock_guard<std::mutex> verrou(Verrou);
    ArbitreAJour = false;
    VerifierEtat();
    return suite;
}

void TerminerEntree(bool suite) {
    if (suite) RepondreUci(*Session, "quit");  // the end of input
    // Helpers make their states on their own threads, after the setoption that
    // started them: the input ends once they have, so that the leak check that
    // follows it never meets a state in the making.
    if (Session->Moderne != nullptr) AttendreAidesFaits(*Session->Moderne);
    const std::lock_guard<std::mutex> verrou(Verrou);
    VerifierEtat();
}

}  // namespace fuzz_uci
