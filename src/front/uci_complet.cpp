#include "front/uci_complet.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "commands/partie_complete.h"
#include "front/console.h"
#include "front/go_complet.h"
#include "front/mots.h"
#include "front/options_completes.h"
#include "front/rapports_complets.h"
#include "movegen/coups_legaux.h"
#include "platform/plateforme.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/classic/classique.h"
#include "search/modern/chercheur.h"
#include "search/modern/niveau.h"

namespace {

void Ecrire(TSessionComplete& s, std::initializer_list<std::string_view> morceaux) {
    s.Canal.Ecrire(morceaux);
}

// ---- The channel ------------------------------------------------------------

void EcrireConsole(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    TSessionComplete& s = *static_cast<TSessionComplete*>(contexte);
    const std::lock_guard<std::mutex> verrou(s.Uci.Recherche->Ecriture);
    EcrireMorceaux(s.Console, morceaux, nombre);
}

void RapporterUci(void* contexte, const TRapport& r) {
    TSessionComplete& s = *static_cast<TSessionComplete*>(contexte);
    EcrireRapportUci(s.Uci.Recherche->Redacteur, r, s.Canal);
}

// Before PreparerUci and after TerminerUci: lines straight to the console, no
// search to report.
void EcrireConsoleSeule(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    EcrireMorceaux(static_cast<TSessionComplete*>(contexte)->Console, morceaux, nombre);
}

void SansRapport(void*, const TRapport&) {}

TCanal CanalSimple(TSessionComplete& s) {
    return TCanal{&s, EcrireConsoleSeule, SansRapport};
}

// ---- Lines ------------------------------------------------------------------

// The commands of the protocol; a line's command is its first word that is one
// (words before it are skipped, as the protocol asks).
constexpr std::string_view Commandes[] = {"uci",      "debug",      "isready",  "setoption",
                                          "register", "ucinewgame", "position", "go",
                                          "stop",     "ponderhit",  "quit"};

std::string_view Commande(std::string_view& reste) {
    for (;;) {
        const std::string_view mot = Mot(reste);
        if (mot.empty()) return mot;
        for (const std::string_view c : Commandes) {
            if (mot == c) return mot;
        }
#ifdef SKARVOLIN_REGLAGE
        if (mot == "spsa") return mot;  // the tuning build's list of its tuned numbers
#endif
    }
}

// ---- Commands ---------------------------------------------------------------

void CommandeUci(TSessionComplete& s) {
    Ecrire(s, {"id name ", NomMoteur});
    Ecrire(s, {"id author ", AuteurMoteur});
    AnnoncerOptions(s);
    Ecrire(s, {"uciok"});
}

// The position a "position" line describes: "startpos" or "fen <fields>", then
// "moves ..." if any. Empty when it is set up; otherwise what is wrong.
TRefusPosition PoserDepuisLigne(TSessionComplete& s, std::string_view reste) {
    const std::string_view genre = Mot(reste);
    std::string_view fen;
    if (genre == "fen") {
        // The FEN runs up to "moves" or the end of the line.
        reste = SansBlancs(reste);
        size_t fin = 0;
        for (;;) {
            size_t debut = fin;
            while (debut < reste.size() && EstBlanc(reste[debut])) ++debut;
            if (debut == reste.size()) {
                fin = reste.size();
                break;
            }
            size_t finMot = debut;
            while (finMot < reste.size() && !EstBlanc(reste[finMot])) ++finMot;
            if (reste.substr(debut, finMot - debut) == "moves") break;
            fin = finMot;
        }
        fen = reste.substr(0, fin);
        reste.remove_prefix(fin);
        if (fen.empty()) return TRefusPosition{"a FEN is needed after 'fen'", genre};
    } else if (genre != "startpos") {
        return TRefusPosition{"startpos or fen expected", genre};
    }
    const std::string_view suite = Mot(reste);
    if (!suite.empty() && suite != "moves") return TRefusPosition{"moves expected", suite};
    return PoserPosition(*s.Partie.Position, fen, reste, s.Uci.Chess960);
}

void CommandePosition(TSessionComplete& s, std::string_view ligne, std::string_view reste) {
    TPartieComplete& p = s.Partie;
    const TRefusPosition refus = PoserDepuisLigne(s, reste);
    if (refus.Raison.empty()) {
        p.Ligne.Affecter(ligne);
        p.PositionValide = p.Ligne.Longueur == static_cast<int32_t>(ligne.size());
        return;
    }
    Ecrire(s, {"info string position refused, ", refus.Raison, ": '", refus.Jeton,
               "'; the previous position is kept"});
    // The last position set up whole comes back (the starting position if none).
    std::string_view avant = p.Ligne.Vue();
    if (p.PositionValide && Commande(avant) == "position" &&
        PoserDepuisLigne(s, avant).Raison.empty())
        return;
    PositionInitiale(*p.Position);
}

// Ends the search thread once it has answered.
void Rejoindre(TRechercheUci& r) {
    if (r.Fil.joinable()) r.Fil.join();
}

// Stops the search running and waits for its bestmove.
void ArreterRecherche(TSessionComplete& s) {
    TRechercheUci& r = *s.Uci.Recherche;
    r.Drapeaux.Lever(r.Drapeaux.Arret);
    Rejoindre(r);
}

// A line outside a search.
bool InterpreterUci(TSessionComplete& s, std::string_view ligne) {
    std::string_view reste = ligne;
    const std::string_view commande = Commande(reste);
    if (commande.empty()) {
        std::string_view mots = ligne;
        const std::string_view premier = Mot(mots);
        if (!premier.empty()) Ecrire(s, {"info string unknown command '", premier, "'"});
    } else if (commande == "quit") {
        return false;
    } else if (commande == "uci") {
        CommandeUci(s);
    } else if (commande == "isready") {
        Ecrire(s, {"readyok"});
    } else if (commande == "setoption") {
        CommandeOption(s, reste);
    } else if (commande == "ucinewgame") {
        NouvellePartieComplete(s.Partie);
        ViderChercheurClassique(*s.Classique);
        ViderChercheurModerne(*s.Moderne);
        s.Uci.Graine = GraineSuivante(s.Uci.Graine, PlateformeTicks());
    } else if (commande == "position") {
        CommandePosition(s, ligne, reste);
    } else if (commande == "go") {
        CommandeGo(s, reste);
#ifdef SKARVOLIN_REGLAGE
    } else if (commande == "spsa") {
        AnnoncerParametres(s);
#endif
    }
    // "debug", "register", and "stop" or "ponderhit" with no search running: nothing to do.
    return true;
}

// A line during a search: the flags, "isready" at once, and any other command
// after the search has answered.
bool InterpreterPendantRecherche(TSessionComplete& s, std::string_view ligne) {
    TRechercheUci& r = *s.Uci.Recherche;
    std::string_view reste = ligne;
    const std::string_view commande = Commande(reste);
    if (commande.empty()) return InterpreterUci(s, ligne);  // unknown: said, the search goes on
    if (commande == "debug" || commande == "register") return true;
    if (commande == "isready") {
        Ecrire(s, {"readyok"});
    } else if (commande == "stop") {
        r.Drapeaux.Lever(r.Drapeaux.Arret);
    } else if (commande == "ponderhit") {
        r.Drapeaux.Lever(r.Drapeaux.PonderHit);
    } else if (commande == "quit") {
        r.Quitter.store(true);
        ArreterRecherche(s);
        return false;
    } else {
        ArreterRecherche(s);
        return InterpreterUci(s, ligne);
    }
    return true;
}

}  // namespace

bool RechercheEnCours(const TSessionComplete& s) {
    return s.Uci.Recherche != nullptr && s.Uci.Recherche->EnCours.load();
}

void AttendreFinRecherche(TSessionComplete& s) {
    if (s.Uci.Recherche != nullptr) Rejoindre(*s.Uci.Recherche);
}

bool RepondreUci(TSessionComplete& s, std::string_view ligne) {
    if (RechercheEnCours(s)) return InterpreterPendantRecherche(s, ligne);
    Rejoindre(*s.Uci.Recherche);  // a search that has answered
    return InterpreterUci(s, ligne);
}

void PreparerUci(TSessionComplete& s) {
    if (s.Uci.Recherche == nullptr) s.Uci.Recherche = new TRechercheUci();
    if (s.Moderne == nullptr) s.Moderne = CreerChercheurModerne(1);
    s.Uci.Recherche->Redacteur.Copie = CreerPosition();
    if (s.Uci.Recherche->Redacteur.Copie == nullptr) throw std::bad_alloc();
    s.Canal = TCanal{&s, EcrireConsole, RapporterUci};
    s.Uci.Graine = GraineSuivante(0, PlateformeTicks());
    OptionsParDefaut(s);
}

void TerminerUci(TSessionComplete& s) {
    TRechercheUci* r = s.Uci.Recherche;
    if (r == nullptr) return;
    r->Quitter.store(true);
    ArreterRecherche(s);
    // The modern search's helpers read the flags until they have stopped: the
    // search goes first.
    DetruireChercheurModerne(s.Moderne);
    s.Moderne = nullptr;
    DetruirePosition(r->Redacteur.Copie);
    delete r;
    s.Uci.Recherche = nullptr;
    s.Canal = CanalSimple(s);
}

TSessionComplete* CreerSessionComplete() {
    // Zero-filled: every field is a plain record, and the large line buffer of
    // the game costs nothing until used.
    void* bloc = std::calloc(1, sizeof(TSessionComplete));
    if (bloc == nullptr) throw std::bad_alloc();
    auto* s = static_cast<TSessionComplete*>(bloc);
    if (!CreerPartieComplete(s->Partie)) {
        std::free(bloc);
        throw std::bad_alloc();
    }
    try {
        s->Classique = CreerChercheurClassique();
    } catch (...) {
        DetruirePartieComplete(s->Partie);
        std::free(bloc);
        throw;
    }
    s->Canal = CanalSimple(*s);
    return s;
}

void DetruireSessionComplete(TSessionComplete* s) {
    TerminerUci(*s);
    DetruireChercheurClassique(s->Classique);
    DetruirePartieComplete(s->Partie);
    std::free(s);
}

void BoucleUciComplete(TSessionComplete& s) {
    PreparerUci(s);
    TConsole& c = s.Console;
    for (;;) {
        // The next line; a line dropped for its length is said as soon as its end
        // has come, idle or during a search.
        const int32_t n = EntreeDisponible(c);
        if (c.Tampon.LongueurIgnoree > 0) {
            Ecrire(s, {"info string line of ", Nombre(c.Tampon.LongueurIgnoree).Vue(),
                       " bytes ignored: longer than the limit of ",
                       Nombre(LongueurLigneMaximale).Vue(), " bytes"});
            c.Tampon.LongueurIgnoree = 0;
        }
        if (n == EntreeTerminee) break;  // the input has ended: as "quit"
        if (n == 0) {
            PlateformePause();
            continue;
        }
        std::string_view ligne;
        LireLigne(c, n, ligne);
        // A line with a NUL or another control byte is refused whole.
        if (c.Controle) {
            Ecrire(s, {"info string line refused: it holds a control byte (NUL or below 32)"});
            continue;
        }
        if (!RepondreUci(s, ligne)) break;
    }
    TerminerUci(s);
}
