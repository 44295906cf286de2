#include "front/uci_complet.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "commands/go_complet.h"
#include "commands/partie_complete.h"
#include "front/console.h"
#include "front/mots.h"
#include "front/options_completes.h"
#include "front/rapports_complets.h"
#include "movegen/coups_legaux.h"
#include "platform/plateforme.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/classic/reflechir.h"
#include "search/modern/chercheur.h"
#include "search/modern/niveau.h"

// The search thread's side of the session.
struct TRechercheUci {
    std::mutex Ecriture;        // one line at a time on standard output
    std::thread Fil;            // the search of the last "go"
    std::atomic<bool> EnCours;  // its bestmove has not been written yet
    std::atomic<bool> Quitter;  // "quit" came, or the input ended: no bestmove
    TDrapeaux Drapeaux;         // stop and ponder hit, read by the search
    TRedacteurUci Redacteur;    // the report writer, with its copy of the root position
};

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
    return PoserPosition(s.Moteur->Position, fen, reste, s.Uci.Chess960);
}

void CommandePosition(TSessionComplete& s, std::string_view ligne, std::string_view reste) {
    TEtatUci& u = s.Uci;
    const TRefusPosition refus = PoserDepuisLigne(s, reste);
    if (refus.Raison.empty()) {
        u.Position.Affecter(ligne);
        u.PositionValide = u.Position.Longueur == static_cast<int32_t>(ligne.size());
        return;
    }
    Ecrire(s, {"info string position refused, ", refus.Raison, ": '", refus.Jeton,
               "'; the previous position is kept"});
    // The last position set up whole comes back (the starting position if none).
    std::string_view avant = u.Position.Vue();
    if (u.PositionValide && Commande(avant) == "position" &&
        PoserDepuisLigne(s, avant).Raison.empty())
        return;
    PositionInitiale(s.Moteur->Position);
}

// The words of a "go" line in p. Unknown words are said and skipped. A refused
// value never leaves a search without an end: a bad limit becomes its smallest
// value, a bad clock the default protocol's one second, each said.
void LireGo(TSessionComplete& s, std::string_view reste, TParametresGo& p) {
    p = TParametresGo{};
    p.TempsFixe = -1;
    TPosition& pos = s.Moteur->Position;
    constexpr int64_t HorlogeParDefaut =
        1000;  // ms, as the default protocol counts a missing clock
    bool dansCoupsRacine = false;
    for (std::string_view mot = Mot(reste); !mot.empty(); mot = Mot(reste)) {
        // The number after the word, at least min; a refused one is replaced.
        const auto nombre = [&](int64_t min, int64_t remplacant) {
            const std::string_view texte = Mot(reste);
            int64_t lu = 0;
            if (Entier(texte, lu) && lu >= min) return lu;
            Ecrire(s, {"info string bad value '", texte, "' for ", mot, ", ",
                       Nombre(remplacant).Vue(), " used instead"});
            return remplacant;
        };
        if (mot == "wtime" || mot == "btime") {
            const int32_t side = mot[0] == 'w' ? Blanc : Noir;
            p.Temps[side] = nombre(INT64_MIN, HorlogeParDefaut);
            p.TempsDonne[side] = true;
        } else if (mot == "winc" || mot == "binc") {
            p.Increment[mot[0] == 'w' ? Blanc : Noir] = nombre(INT64_MIN, 0);
        } else if (mot == "movestogo") {
            p.CoupsRestants = static_cast<int32_t>(std::min<int64_t>(nombre(0, 0), INT32_MAX));
        } else if (mot == "movetime") {
            p.TempsFixe = nombre(0, 0);
        } else if (mot == "depth") {
            p.Profondeur = static_cast<int32_t>(std::min<int64_t>(nombre(1, 1), 100));
        } else if (mot == "nodes") {
            p.Noeuds = static_cast<uint64_t>(nombre(1, 1));
        } else if (mot == "mate") {
            p.Mat = static_cast<int32_t>(std::min<int64_t>(nombre(1, 1), 100));
        } else if (mot == "infinite") {
            p.Infini = true;
        } else if (mot == "ponder") {
            p.Ponder = true;
        } else if (mot == "searchmoves") {
            dansCoupsRacine = true;
            continue;
        } else if (dansCoupsRacine) {
            TCoupLigne c;
            if (CoupLegalDuTexte(pos, mot, c, s.Uci.Chess960) && p.NbCoupsRacine < NbCoupsMax) {
                p.CoupsRacine[++p.NbCoupsRacine] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            } else {
                Ecrire(s, {"info string searchmoves: '", mot, "' is not a legal move, skipped"});
            }
            continue;
        } else {
            Ecrire(s, {"info string unknown go parameter '", mot, "' skipped"});
        }
        dansCoupsRacine = false;
    }
    // Clocks given, but not the mover's: the mover has the default second.
    const int32_t propre = pos.Trait;
    if (p.TempsDonne[3 - propre] && !p.TempsDonne[propre]) {
        p.Temps[propre] = HorlogeParDefaut;
        p.TempsDonne[propre] = true;
        Ecrire(s,
               {"info string no clock for the side to move (", propre == Blanc ? "wtime" : "btime",
                "): ", Nombre(HorlogeParDefaut).Vue(), " ms used"});
    }
}

// Whether the bestmove must still wait: an infinite search, one without any
// limit, and a ponder search before its hit answer only after "stop".
bool DoitAttendre(const TParametresGo& p, const TDrapeaux& d) {
    if (d.Arret.load()) return false;
    return p.Infini || !AUneLimite(p) || (p.Ponder && !d.PonderHit.load());
}

// The search thread: the search, the wait for "stop" where the protocol asks for
// one, then the final report and the bestmove.
void ChercherEtRepondre(TSessionComplete& s, TLimites limites) {
    TRechercheUci& r = *s.Uci.Recherche;
    TSkarvolin& moteur = *s.Moteur;
    const uint32_t debut = moteur.Recherche.Horloge();
    // The one switch between the two searches.
    TResultatRecherche resultat;
    const int32_t elo = EloDuNiveau(s.Uci);
    if (s.Uci.RechercheClassique) {
        if (elo > 0)
            Ecrire(s, {"info string Search Classic has no levels: it plays at full strength"});
        resultat = Rechercher(moteur.Chercheur(), s.Canal, LimitesPlafonnees(moteur, limites),
                              &r.Drapeaux);
    } else {
        TDemandeModerne demande =
            DemandeModerne(moteur.Position, s.Uci.Go, s.Uci.MargeCoup, &r.Drapeaux);
        demande.NbLignes = s.Uci.MultiPv;
        if (moteur.ProfondeurLimite > 0)
            demande.Go.Profondeur = demande.Go.Profondeur > 0
                                        ? std::min(demande.Go.Profondeur, moteur.ProfondeurLimite)
                                        : moteur.ProfondeurLimite;
        // A level plays every search but analysis (infinite, or no limit at all).
        if (elo > 0 && !SansFin(demande)) {
            resultat = RechercherNiveau(*s.Uci.Moderne, moteur.Position, s.Canal, demande,
                                        NiveauDeElo(elo), s.Uci.Graine);
        } else {
            resultat = RechercherModerne(*s.Uci.Moderne, moteur.Position, s.Canal, demande);
        }
    }
    while (DoitAttendre(s.Uci.Go, r.Drapeaux))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!r.Quitter.load()) {
        if (!resultat.Trouve) {
            EcrireFinSansCoup(r.Redacteur, s.Canal);
        } else {
            // The modern search keeps its own clock: its time counts from here.
            const uint32_t depuis = s.Uci.RechercheClassique ? moteur.Recherche.TopDepart : debut;
            const uint32_t temps = moteur.Recherche.Horloge() - depuis;
            EcrireFinRecherche(r.Redacteur, resultat, temps, s.Canal);
        }
    }
    r.EnCours.store(false);
}

void CommandeGo(TSessionComplete& s, std::string_view reste) {
    TEtatUci& u = s.Uci;
    TRechercheUci& r = *u.Recherche;
    LireGo(s, reste, u.Go);
    if (u.RechercheClassique && (u.Fils > 1 || u.MultiPv > 1))
        Ecrire(s, {"info string Search Classic searches one line on one thread: Threads ",
                   Nombre(u.Fils).Vue(), " and MultiPV ", Nombre(u.MultiPv).Vue(),
                   " apply to Search Modern only"});
    const TLimites limites = LimitesGo(u.Go, s.Moteur->Position.Trait, u.MargeCoup);
    r.Drapeaux.Arret.store(false);
    r.Drapeaux.PonderHit.store(false);
    r.Quitter.store(false);
    DebuterRecherche(r.Redacteur, s.Moteur->Position, u.MontrerChances, u.Chess960);
    r.EnCours.store(true);
    r.Fil = std::thread(ChercherEtRepondre, std::ref(s), limites);
}

// Ends the search thread once it has answered.
void Rejoindre(TRechercheUci& r) {
    if (r.Fil.joinable()) r.Fil.join();
}

// Stops the search running and waits for its bestmove.
void ArreterRecherche(TSessionComplete& s) {
    TRechercheUci& r = *s.Uci.Recherche;
    r.Drapeaux.Arret.store(true);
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
        NouvellePartie(*s.Moteur);
        ViderChercheurModerne(*s.Uci.Moderne);
        s.Uci.Graine = GraineSuivante(s.Uci.Graine, PlateformeTicks());
        s.Uci.PositionValide = false;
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
        r.Drapeaux.Arret.store(true);
    } else if (commande == "ponderhit") {
        r.Drapeaux.PonderHit.store(true);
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
    if (s.Uci.Moderne == nullptr) s.Uci.Moderne = CreerChercheurModerne(1);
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
    DetruireChercheurModerne(s.Uci.Moderne);
    s.Uci.Moderne = nullptr;
    DetruirePosition(r->Redacteur.Copie);
    delete r;
    s.Uci.Recherche = nullptr;
    s.Canal = CanalExact(s);
}

TSessionComplete* CreerSessionComplete() {
    return CreerSessionVierge<TSessionComplete>();
}

void DetruireSessionComplete(TSessionComplete* s) {
    TerminerUci(*s);
    FermerSession(*s);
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
