#include "front/uci_complet.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "commands/go_moderne.h"
#include "commands/partie_complete.h"
#include "movegen/coups_legaux.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "search/rapports.h"
#include "search/recherche.h"
#include "search/recherche_moderne.h"
#include "search/reflechir.h"

namespace {

// ---- Options ----------------------------------------------------------------

inline constexpr int32_t HashDefaut =
    96;  // MiB: the whole tables, as the default protocol has them
inline constexpr int32_t HashMin = 1;
inline constexpr int32_t HashMax = 96;      // the tables are fixed arrays of the engine object
inline constexpr int32_t MargeDefaut = 30;  // covers a Windows tick of 16 ms and a slow pipe
inline constexpr int32_t MargeMax = 5000;
inline constexpr uint32_t IntervalleRapports =
    1000;  // ms: currmove lines from then on, periodic lines as often

// Slots of each table for a Hash size: two tables of 16-byte slots share it.
constexpr uint64_t EntreesPourHash(int32_t mo) {
    return static_cast<uint64_t>(mo) * 1024 * 1024 / (2 * sizeof(EntreeHachage));
}
static_assert(EntreesPourHash(HashDefaut) == TailleTables, "the default Hash is the whole tables");

// ---- Words and numbers ------------------------------------------------------

bool EstBlanc(char c) {
    return c == ' ' || c == '\t';
}

// The first blank-separated word of reste, taken off it; empty at the end.
std::string_view Mot(std::string_view& reste) {
    size_t i = 0;
    const std::string_view mot = MotSuivant(reste, i);
    reste.remove_prefix(i);
    return mot;
}

// reste without its leading blanks.
std::string_view SansBlancs(std::string_view reste) {
    while (!reste.empty() && EstBlanc(reste.front())) reste.remove_prefix(1);
    return reste;
}

bool Entier(std::string_view texte, int64_t& valeur) {
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    return erreur == std::errc() && fin == texte.data() + texte.size();
}

bool EgalSansCasse(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

template <typename Entier_>
TTexte<24> Nombre(Entier_ v) {
    TTexte<24> t;
    const auto fin = std::to_chars(t.Car, t.Car + 24, v).ptr;
    t.Longueur = static_cast<int32_t>(fin - t.Car);
    t.Car[t.Longueur] = 0;
    return t;
}

void Ecrire(TSession& s, std::initializer_list<std::string_view> morceaux) {
    s.Canal.Ecrire(morceaux);
}

// ---- Reports ----------------------------------------------------------------

uint64_t NoeudsParSeconde(const TRapport& r) {
    return r.Temps == 0 ? 0 : r.NoeudsTotal * 1000 / r.Temps;
}

// "info depth ... pv ...": the line's legal part, a bound when the score is one.
void EcrireLigneRecherche(TSession& s, TSkarvolin& m, const TRapport& r, bool avecLigne) {
    TLigne legale;
    legale.Longueur = 0;
    if (avecLigne) LigneLegale(m, *r.Ligne, legale);
    TTexte<LongueurRapportMax> t;
    t.Vider();
    t.Ajouter("info depth ");
    t.Ajouter(Nombre(r.Profondeur).Vue());
    t.Ajouter(" seldepth ");
    t.Ajouter(Nombre(r.ProfondeurSelective).Vue());
    if (std::abs(r.Score) >= SeuilMat) {
        t.Ajouter(" score mate ");
        t.Ajouter(Nombre(DistanceMat(r.Score)).Vue());
    } else {
        t.Ajouter(" score cp ");
        t.Ajouter(Nombre(r.Score).Vue());
    }
    if (r.Borne == BorneInferieure) t.Ajouter(" lowerbound");
    if (r.Borne == BorneSuperieure) t.Ajouter(" upperbound");
    t.Ajouter(" nodes ");
    t.Ajouter(Nombre(r.NoeudsTotal).Vue());
    t.Ajouter(" nps ");
    t.Ajouter(Nombre(NoeudsParSeconde(r)).Vue());
    t.Ajouter(" hashfull ");
    t.Ajouter(Nombre(r.Remplissage).Vue());
    t.Ajouter(" time ");
    t.Ajouter(Nombre(r.Temps).Vue());
    if (legale.Longueur > 0) {
        t.Ajouter(" pv");
        for (int32_t k = 0; k < legale.Longueur; ++k) {
            const TCoupLigne& c = legale.CoupsLigne[k];
            t.Ajouter(' ');
            t.Ajouter(TexteCoup(m, c.Depart, c.Arrivee, c.Promotion).Vue());
        }
        const TCoupLigne& c = legale.CoupsLigne[0];
        s.Uci.DernierMeilleur = TexteCoup(m, c.Depart, c.Arrivee, c.Promotion);
    }
    Ecrire(s, {t.Vue()});
}

void RapporterUci(void* contexte, TSkarvolin& m, const TRapport& r) {
    TSession& s = *static_cast<TSession*>(contexte);
    switch (r.Genre) {
        case TGenreRapport::DebutCoupRacine:
            if (r.Temps >= IntervalleRapports) {
                Ecrire(s, {"info depth ", Nombre(r.Profondeur).Vue(), " currmove ", r.TexteCoup,
                           " currmovenumber ", Nombre(r.NumeroCoup).Vue(), " time ",
                           Nombre(r.Temps).Vue()});
            }
            break;
        case TGenreRapport::CoupRacine:
            // A new best move within the iteration; the iteration's end gives the
            // rest (at depth 1 every move is new: its end alone is shown).
            if (r.NouvelleLigne && r.Profondeur > 1 && r.TexteCoup != s.Uci.DernierMeilleur.Vue())
                EcrireLigneRecherche(s, m, r, true);
            break;
        case TGenreRapport::Periodique:
            if (r.Temps - s.Uci.DernierPeriodique >= IntervalleRapports) {
                s.Uci.DernierPeriodique = r.Temps;
                Ecrire(s,
                       {"info depth ", Nombre(r.Profondeur).Vue(), " seldepth ",
                        Nombre(r.ProfondeurSelective).Vue(), " nodes ", Nombre(r.NoeudsTotal).Vue(),
                        " nps ", Nombre(NoeudsParSeconde(r)).Vue(), " hashfull ",
                        Nombre(r.Remplissage).Vue(), " time ", Nombre(r.Temps).Vue()});
            }
            break;
        case TGenreRapport::FinIteration:
            // A failed window's line does not hold the move that failed it: no pv then.
            EcrireLigneRecherche(s, m, r, r.Borne == BorneExacte);
            break;
    }
}

// ---- Lines during a search --------------------------------------------------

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
    }
}

// A line that came during a search; one that needs the search ended sets Arret.
void TraiterPendantRecherche(TSession& s, std::string_view ligne) {
    TEtatUci& u = s.Uci;
    std::string_view reste = ligne;
    const std::string_view commande = Commande(reste);
    if (commande.empty() || commande == "debug" || commande == "register") return;
    if (commande == "isready") {
        Ecrire(s, {"readyok"});
    } else if (commande == "stop") {
        u.Arret = true;
    } else if (commande == "quit") {
        u.Arret = u.Quitter = true;
    } else if (commande == "ponderhit") {
        if (!u.Ponder) return;
        // The search goes on under the limits of its "go", counted from the "go".
        u.Ponder = u.Attendre = false;
        TSkarvolin& m = *s.Moteur;
        m.Limites = u.LimitesPonderhit;
        m.TempsAlloue =
            m.Limites.Mode == TModeTemps::SansChrono ? UINT32_MAX : m.Limites.TempsAlloue;
    } else {
        // Anything else needs the search ended first: it waits for the bestmove.
        u.Attente.Affecter(ligne);
        u.LigneEnAttente = true;
        u.Arret = true;
    }
}

// The next line of the session's source: 1, 0 or EntreeTerminee as TSourceLignes.
int32_t LigneSuivante(TSession& s, std::string_view& ligne) {
    const TSourceLignes& source = s.Uci.Source;
    if (source.Lire != nullptr) return source.Lire(source.Contexte, ligne);
    const int32_t n = EntreeDisponible(s.Console);
    if (n <= 0) return n;
    LireLigne(s.Console, n, ligne);
    return 1;
}

// Reads the lines waiting, up to one that ends the search. Answers whether the
// search must end.
bool LireEnRecherche(TSession& s) {
    while (!s.Uci.Arret) {
        std::string_view ligne;
        const int32_t n = LigneSuivante(s, ligne);
        if (n == EntreeTerminee) {
            s.Uci.Arret = s.Uci.Quitter = true;
            break;
        }
        if (n == 0) break;
        TraiterPendantRecherche(s, ligne);
    }
    return s.Uci.Arret;
}

void EcrireConsole(void* contexte, const std::string_view* morceaux, int32_t nombre) {
    EcrireMorceaux(static_cast<TSession*>(contexte)->Console, morceaux, nombre);
}

bool ArretUci(void* contexte) {
    return LireEnRecherche(*static_cast<TSession*>(contexte));
}

// ---- Commands ---------------------------------------------------------------

void CommandeUci(TSession& s) {
    Ecrire(s, {"id name ", NomMoteur});
    Ecrire(s, {"id author ", AuteurMoteur});
    Ecrire(s, {"option name Hash type spin default ", Nombre(HashDefaut).Vue(), " min ",
               Nombre(HashMin).Vue(), " max ", Nombre(HashMax).Vue()});
    Ecrire(s, {"option name Clear Hash type button"});
    Ecrire(s, {"option name Move Overhead type spin default ", Nombre(MargeDefaut).Vue(),
               " min 0 max ", Nombre(MargeMax).Vue()});
    Ecrire(s, {"option name Ponder type check default false"});
    Ecrire(s, {"option name Search type combo default Modern var Modern var Classic"});
    Ecrire(s, {"uciok"});
}

// "setoption name <id> [value <x>]"; the name may hold blanks.
void CommandeOption(TSession& s, std::string_view reste) {
    TEtatUci& u = s.Uci;
    if (Mot(reste) != "name") {
        Ecrire(s, {"info string setoption needs: name <id> [value <x>]"});
        return;
    }
    reste = SansBlancs(reste);
    std::string_view nom = reste;
    std::string_view valeur;
    bool avecValeur = false;
    for (size_t i = 0; i + 5 <= reste.size(); ++i) {
        // " value " separates the name from the value.
        if ((i == 0 || EstBlanc(reste[i - 1])) && reste.substr(i, 5) == "value" &&
            (i + 5 == reste.size() || EstBlanc(reste[i + 5]))) {
            nom = reste.substr(0, i);
            valeur = SansBlancs(reste.substr(i + 5));
            avecValeur = true;
            break;
        }
    }
    while (!nom.empty() && EstBlanc(nom.back())) nom.remove_suffix(1);
    while (!valeur.empty() && EstBlanc(valeur.back())) valeur.remove_suffix(1);

    const auto mauvaiseValeur = [&]() {
        Ecrire(s, {"info string bad value '", valeur, "' for option ", nom});
    };
    int64_t n = 0;
    if (EgalSansCasse(nom, "Hash")) {
        if (!avecValeur || !Entier(valeur, n) || n < HashMin || n > HashMax)
            return mauvaiseValeur();
        u.HashMo = static_cast<int32_t>(n);
        s.Moteur->NbEntreesEnService = EntreesPourHash(u.HashMo);
        ViderTables(*s.Moteur);  // the slots of every key have moved
        RedimensionnerChercheurModerne(*u.Chercheur, u.HashMo);
    } else if (EgalSansCasse(nom, "Clear Hash")) {
        ViderTables(*s.Moteur);
        ViderChercheurModerne(*u.Chercheur);
    } else if (EgalSansCasse(nom, "Search")) {
        if (EgalSansCasse(valeur, "Modern")) {
            u.RechercheClassique = false;
        } else if (EgalSansCasse(valeur, "Classic")) {
            u.RechercheClassique = true;
        } else {
            mauvaiseValeur();
        }
    } else if (EgalSansCasse(nom, "Move Overhead")) {
        if (!avecValeur || !Entier(valeur, n) || n < 0 || n > MargeMax) return mauvaiseValeur();
        u.MargeCoup = static_cast<int32_t>(n);
    } else if (EgalSansCasse(nom, "Ponder")) {
        if (valeur == "true") {
            u.PonderOption = true;
        } else if (valeur == "false") {
            u.PonderOption = false;
        } else {
            mauvaiseValeur();
        }
    } else {
        Ecrire(s, {"info string unknown option '", nom, "'"});
    }
}

// The position a "position" line describes: "startpos" or "fen <fields>", then
// "moves ..." if any. Empty when it is set up; otherwise what is wrong.
TRefusPosition PoserDepuisLigne(TSession& s, std::string_view reste) {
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
    return PoserPosition(*s.Moteur, fen, reste);
}

void CommandePosition(TSession& s, std::string_view ligne, std::string_view reste) {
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
    PositionInitiale(*s.Moteur);
}

// The words of a "go" line in p. Unknown words and bad numbers are said and skipped.
void LireGo(TSession& s, std::string_view reste, TParametresGo& p) {
    p = TParametresGo{};
    p.TempsFixe = -1;
    TSkarvolin& m = *s.Moteur;
    bool dansCoupsRacine = false;
    for (std::string_view mot = Mot(reste); !mot.empty(); mot = Mot(reste)) {
        const auto nombre = [&](int64_t& v, int64_t min) {
            const std::string_view texte = Mot(reste);
            int64_t lu = 0;
            if (Entier(texte, lu) && lu >= min) {
                v = lu;
                return true;
            }
            Ecrire(s, {"info string bad value '", texte, "' for ", mot});
            return false;
        };
        int64_t v = 0;
        if (mot == "wtime" || mot == "btime") {
            const int32_t side = mot[0] == 'w' ? Blanc : Noir;
            p.TempsDonne[side] = nombre(p.Temps[side], INT64_MIN);
        } else if (mot == "winc" || mot == "binc") {
            nombre(p.Increment[mot[0] == 'w' ? Blanc : Noir], INT64_MIN);
        } else if (mot == "movestogo") {
            if (nombre(v, 0))
                p.CoupsRestants = static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
        } else if (mot == "movetime") {
            nombre(p.TempsFixe, 0);
        } else if (mot == "depth") {
            if (nombre(v, 1)) p.Profondeur = static_cast<int32_t>(std::min<int64_t>(v, 100));
        } else if (mot == "nodes") {
            if (nombre(v, 1)) p.Noeuds = static_cast<uint64_t>(v);
        } else if (mot == "mate") {
            if (nombre(v, 1)) p.Mat = static_cast<int32_t>(std::min<int64_t>(v, 100));
        } else if (mot == "infinite") {
            p.Infini = true;
        } else if (mot == "ponder") {
            p.Ponder = true;
        } else if (mot == "searchmoves") {
            dansCoupsRacine = true;
            continue;
        } else if (dansCoupsRacine) {
            TCoupLigne c;
            if (CoupLegalDuTexte(m, mot, c) && p.NbCoupsRacine < NbCoupsMax) {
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
}

void CommandeGo(TSession& s, std::string_view reste) {
    TEtatUci& u = s.Uci;
    TSkarvolin& m = *s.Moteur;
    TParametresGo& p = u.Go;
    LireGo(s, reste, p);

    // The limits, and whether the bestmove must wait for "stop" or "ponderhit".
    TLimites limites = LimitesGo(m, p, u.MargeCoup);
    u.Ponder = p.Ponder;
    u.Attendre = p.Infini || p.Ponder || !AUneLimite(p);
    u.Arret = false;
    if (p.Ponder) u.LimitesPonderhit = limites;
    if (p.Infini || p.Ponder) {
        limites.Mode = TModeTemps::SansChrono;
        limites.TempsAlloue = UINT32_MAX;
    }
    u.DernierPeriodique = 0;
    u.DernierMeilleur.Vider();

    // The search, then the wait for "stop" where the protocol asks for one.
    const TResultatRecherche r =
        u.RechercheClassique ? Rechercher(m, s.Canal, limites)
                             : RechercherModerne(*u.Chercheur, m, s.Canal,
                                                 DemandeModerne(m, p, u.MargeCoup, &u.Ponder));
    while (u.Attendre && !u.Arret) {
        if (!LireEnRecherche(s)) PlateformePause();
    }
    if (u.Quitter) return;

    // The answer: the best line of an iteration cut short if it has one, else the
    // last whole iteration's; its legal part gives the move and the ponder move.
    if (!r.Trouve) {
        Ecrire(s, {"bestmove 0000"});
        return;
    }
    TLigne legale;
    LigneLegale(m, r.LigneInterrompue.Longueur > 0 ? r.LigneInterrompue : r.LigneRetenue, legale);
    if (legale.Longueur == 0) {
        legale.CoupsLigne[0] = r.Coup;
        legale.Longueur = 1;
    }
    const TCoupLigne& c = legale.CoupsLigne[0];
    const TTexteCoup coup = TexteCoup(m, c.Depart, c.Arrivee, c.Promotion);
    if (legale.Longueur >= 2) {
        const TCoupLigne& d = legale.CoupsLigne[1];
        Ecrire(s, {"bestmove ", coup.Vue(), " ponder ",
                   TexteCoup(m, d.Depart, d.Arrivee, d.Promotion).Vue()});
    } else {
        Ecrire(s, {"bestmove ", coup.Vue()});
    }
}

}  // namespace

TCanal CanalUci(TSession& s) {
    return TCanal{&s, EcrireConsole, RapporterUci, ArretUci};
}

bool InterpreterUci(TSession& s, std::string_view ligne) {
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
        ViderChercheurModerne(*s.Uci.Chercheur);
        s.Uci.PositionValide = false;
    } else if (commande == "position") {
        CommandePosition(s, ligne, reste);
    } else if (commande == "go") {
        CommandeGo(s, reste);
        if (s.Uci.Quitter) return false;
    }
    // "debug", "register", and "stop" or "ponderhit" with no search running: nothing to do.
    return true;
}

void PreparerUci(TSession& s) {
    s.Uci.HashMo = HashDefaut;
    s.Uci.MargeCoup = MargeDefaut;
    if (s.Uci.Chercheur == nullptr) s.Uci.Chercheur = CreerChercheurModerne(s.Uci.HashMo);
    s.Canal = CanalUci(s);
}

bool RepondreUci(TSession& s, std::string_view ligne) {
    if (!InterpreterUci(s, ligne)) return false;
    while (s.Uci.LigneEnAttente) {
        s.Uci.LigneEnAttente = false;
        // Copied out: the search it may start can fill the waiting line again.
        static_assert(sizeof(s.Minuscules) >= LongueurLigneMaximale);
        const std::string_view attente = s.Uci.Attente.Vue();
        std::memcpy(s.Minuscules, attente.data(), attente.size());
        if (!InterpreterUci(s, std::string_view(s.Minuscules, attente.size()))) return false;
    }
    return true;
}

void BoucleUciComplete(TSession& s) {
    PreparerUci(s);
    for (;;) {
        std::string_view ligne;
        if (!AttendreLigne(s.Console, ligne) || !RepondreUci(s, ligne)) return;
    }
}
