#include "front/options_completes.h"

#include "front/mots.h"
#include "front/session_complete.h"
#include "platform/plateforme.h"
#include "search/classic/classique.h"
#include "search/modern/chercheur.h"
#include "search/modern/niveau.h"

namespace {

inline constexpr int64_t HashDefaut = 96;  // MiB: the default mode's tables, Hash's default

void Ecrire(TSessionComplete& s, std::initializer_list<std::string_view> morceaux) {
    s.Canal.Ecrire(morceaux);
}

// The search in use has the Hash size; the other one keeps the smallest table.
// Each search sizes its own tables, empty. False, with every table as it was,
// when the memory is not there.
bool DimensionnerTables(TSessionComplete& s, int64_t mio, bool classique) {
    const uint64_t octets = static_cast<uint64_t>(mio) * 1024 * 1024;
    const uint64_t memoire = PlateformeInfos().MemoireTotale;
    if (memoire != 0 && octets > memoire) return false;
    if (!RedimensionnerChercheurClassique(*s.Classique, classique ? mio : 1)) return false;
    if (!RedimensionnerChercheurModerne(*s.Moderne, classique ? 1 : static_cast<int32_t>(mio))) {
        RedimensionnerChercheurClassique(*s.Classique, classique ? 1 : s.Uci.HashMo);
        return false;
    }
    return true;
}

// Hash: the tables allocated anew at the size asked for, or the old ones kept.
bool AppliquerHash(TSessionComplete& s, std::string_view, int64_t mio) {
    if (DimensionnerTables(s, mio, s.Uci.RechercheClassique)) {
        s.Uci.HashMo = static_cast<int32_t>(mio);
        return true;
    }
    Ecrire(s, {"info string Hash ", Nombre(mio).Vue(), " MiB cannot be allocated (physical memory ",
               Nombre(PlateformeInfos().MemoireTotale / (1024 * 1024)).Vue(),
               " MiB); the table of ", Nombre(s.Uci.HashMo).Vue(), " MiB is kept"});
    return false;
}

bool AppliquerViderHash(TSessionComplete& s, std::string_view, int64_t) {
    ViderChercheurClassique(*s.Classique);
    ViderChercheurModerne(*s.Moderne);
    return true;
}

// Search: Modern, or Classic (the default mode's search, node for node); the
// Hash size goes to the search chosen.
bool AppliquerRecherche(TSessionComplete& s, std::string_view choix, int64_t) {
    const bool classique = choix == "Classic";
    if (classique == s.Uci.RechercheClassique) return true;
    if (classique && s.Uci.Chess960) {
        Ecrire(s, {"info string Search Classic does not play Chess960 (UCI_Chess960 is on); "
                   "the search is kept Modern"});
        return false;
    }
    if (!DimensionnerTables(s, s.Uci.HashMo, classique)) {
        Ecrire(s, {"info string Search ", choix, ": its table of ", Nombre(s.Uci.HashMo).Vue(),
                   " MiB cannot be allocated; the search is not changed"});
        return false;
    }
    s.Uci.RechercheClassique = classique;
    return true;
}

// The options that only set a field of the session: a spin's number, a check's
// true or false.
template <int32_t TEtatUci::*Champ>
bool AppliquerNombre(TSessionComplete& s, std::string_view, int64_t n) {
    s.Uci.*Champ = static_cast<int32_t>(n);
    return true;
}

template <bool TEtatUci::*Champ>
bool AppliquerOui(TSessionComplete& s, std::string_view, int64_t oui) {
    s.Uci.*Champ = oui != 0;
    return true;
}

// Threads: the modern search's helpers made now, and kept waiting between searches.
bool AppliquerFils(TSessionComplete& s, std::string_view, int64_t n) {
    FixerFilsModerne(*s.Moderne, static_cast<int32_t>(n));
    s.Uci.Fils = static_cast<int32_t>(n);
    return true;
}

// UCI_Chess960: Chess960 positions and castling as the king taking its rook.
// Search Classic knows standard castling only: the modern search plays them.
bool AppliquerChess960(TSessionComplete& s, std::string_view, int64_t oui) {
    if (oui != 0 && s.Uci.RechercheClassique) {
        if (!AppliquerRecherche(s, "Modern", 0)) return false;
        Ecrire(s, {"info string Search Classic does not play Chess960: the search is now Modern"});
    }
    s.Uci.Chess960 = oui != 0;
    return true;
}

// The network evaluation of the modern search, on or off.
bool AppliquerNnue(TSessionComplete& s, std::string_view, int64_t oui) {
    FixerNnueModerne(*s.Moderne, oui != 0);
    return true;
}

// EvalFile: another network of the same format, or the one built in; a file
// that does not read leaves the network in use.
bool AppliquerFichierNnue(TSessionComplete& s, std::string_view chemin, int64_t) {
    const std::string_view erreur = ChargerNnueModerne(*s.Moderne, chemin);
    if (erreur.empty()) return true;
    Ecrire(s, {"info string EvalFile ", chemin, ": ", erreur, "; the network in use is kept"});
    return false;
}

#ifdef SKARVOLIN_REGLAGE
// A tuned number of the modern search (the tuning build): k's row of the
// search's table, hundredths for a factor.
template <int32_t k>
bool AppliquerParametre(TSessionComplete& s, std::string_view, int64_t n) {
    FixerParametreModerne(*s.Moderne, k, n);
    return true;
}
#endif

// Whether a combo's value is one of its choices; the choice's own spelling in choix.
bool EstChoix(const TOptionUci& o, std::string_view valeur, std::string_view& choix) {
    std::string_view reste = o.Valeurs;
    for (std::string_view c = Mot(reste); !c.empty(); c = Mot(reste)) {
        if (EgalSansCasse(c, valeur)) {
            choix = c;
            return true;
        }
    }
    return false;
}

const char* Genre(TGenreOption g) {
    switch (g) {
        case TGenreOption::Spin:
            return "spin";
        case TGenreOption::Check:
            return "check";
        case TGenreOption::Bouton:
            return "button";
        case TGenreOption::Combo:
            return "combo";
        case TGenreOption::Texte:
            return "string";
    }
    return "";
}

}  // namespace

// Name, kind, default, bounds, choices, and what applying it does.
const TOptionUci OptionsUci[] = {
    {"Hash", TGenreOption::Spin, "96", 1, 65536, "", AppliquerHash},
    {"Clear Hash", TGenreOption::Bouton, "", 0, 0, "", AppliquerViderHash},
    {"Move Overhead", TGenreOption::Spin, "30", 0, 5000, "", AppliquerNombre<&TEtatUci::MargeCoup>},
    {"Ponder", TGenreOption::Check, "false", 0, 0, "", AppliquerOui<&TEtatUci::PonderOption>},
    {"Search", TGenreOption::Combo, "Modern", 0, 0, "Modern Classic", AppliquerRecherche},
    {"Threads", TGenreOption::Spin, "1", 1, FilsMaxModerne, "", AppliquerFils},
    {"MultiPV", TGenreOption::Spin, "1", 1, 256, "", AppliquerNombre<&TEtatUci::MultiPv>},
    {"UCI_LimitStrength", TGenreOption::Check, "false", 0, 0, "",
     AppliquerOui<&TEtatUci::LimiterForce>},
    {"UCI_Elo", TGenreOption::Spin, "1500", EloNiveauMin, EloNiveauMax, "",
     AppliquerNombre<&TEtatUci::Elo>, true},
    {"Skill Level", TGenreOption::Spin, "20", 0, SkillMax, "", AppliquerNombre<&TEtatUci::Skill>},
    {"Human-like Time", TGenreOption::Check, "true", 0, 0, "",
     AppliquerOui<&TEtatUci::TempsHumain>},
    {"UCI_ShowWDL", TGenreOption::Check, "false", 0, 0, "",
     AppliquerOui<&TEtatUci::MontrerChances>},
    {"UCI_Chess960", TGenreOption::Check, "false", 0, 0, "", AppliquerChess960},
    {"Use NNUE", TGenreOption::Check, NnueParDefaut ? "true" : "false", 0, 0, "", AppliquerNnue},
    {"EvalFile", TGenreOption::Texte, NnueEmbarque, 0, 0, "", AppliquerFichierNnue},
#ifdef SKARVOLIN_REGLAGE
#define SKARVOLIN_OPTION(nom, genre, defaut, min, max, pas) \
    {#nom, TGenreOption::Spin, #defaut, min, max, "", AppliquerParametre<moderne::Numero##nom>},
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_OPTION)
#undef SKARVOLIN_OPTION
#endif
};
const int32_t NbOptionsUci = static_cast<int32_t>(sizeof(OptionsUci) / sizeof(OptionsUci[0]));
static_assert(EntreesPourMio(HashDefaut) == TailleTables, "Hash's default is the default tables");

void AnnoncerOptions(TSessionComplete& s) {
    for (const TOptionUci& o : OptionsUci) {
        TTexte<512> t;
        t.Affecter("option name ");
        t.Ajouter(o.Nom);
        t.Ajouter(" type ");
        t.Ajouter(Genre(o.Genre));
        if (o.Genre != TGenreOption::Bouton) {
            t.Ajouter(" default ");
            t.Ajouter(o.Defaut);
        }
        if (o.Genre == TGenreOption::Spin) {
            t.Ajouter(" min ");
            t.AjouterNombre(o.Min);
            t.Ajouter(" max ");
            t.AjouterNombre(o.Max);
        }
        if (o.Genre == TGenreOption::Combo) {
            std::string_view reste = o.Valeurs;
            for (std::string_view c = Mot(reste); !c.empty(); c = Mot(reste)) {
                t.Ajouter(" var ");
                t.Ajouter(c);
            }
        }
        s.Canal.Ecrire(t.Vue());
    }
}

void CommandeOption(TSessionComplete& s, std::string_view reste) {
    if (Mot(reste) != "name") {
        Ecrire(s, {"info string setoption needs: name <id> [value <x>]"});
        return;
    }
    // " value " separates the name, which may hold blanks, from the value.
    reste = SansBlancs(reste);
    std::string_view nom = reste;
    std::string_view valeur;
    bool avecValeur = false;
    for (size_t i = 0; i + 5 <= reste.size(); ++i) {
        if ((i == 0 || EstBlanc(reste[i - 1])) && reste.substr(i, 5) == "value" &&
            (i + 5 == reste.size() || EstBlanc(reste[i + 5]))) {
            nom = SansBlancs(reste.substr(0, i));
            valeur = SansBlancs(reste.substr(i + 5));
            avecValeur = true;
            break;
        }
    }
    for (const TOptionUci& o : OptionsUci) {
        if (!EgalSansCasse(nom, o.Nom)) continue;
        const auto mauvaiseValeur = [&]() {
            Ecrire(s, {"info string bad value '", valeur, "' for option ", o.Nom});
        };
        int64_t n = 0;
        switch (o.Genre) {
            case TGenreOption::Spin:
                if (!avecValeur || !Entier(valeur, n)) return mauvaiseValeur();
                if (n >= o.Min && n <= o.Max) break;
                if (!o.Borne) return mauvaiseValeur();
                n = n < o.Min ? o.Min : o.Max;
                Ecrire(s, {"info string ", o.Nom, " ", valeur, " is out of ", Nombre(o.Min).Vue(),
                           "..", Nombre(o.Max).Vue(), ": ", Nombre(n).Vue(), " is used"});
                break;
            case TGenreOption::Check:
                if (valeur != "true" && valeur != "false") return mauvaiseValeur();
                n = valeur == "true" ? 1 : 0;
                break;
            case TGenreOption::Combo:
                if (!EstChoix(o, valeur, valeur)) return mauvaiseValeur();
                break;
            case TGenreOption::Texte:
                if (valeur.empty()) return mauvaiseValeur();
                break;
            case TGenreOption::Bouton:
                break;
        }
        o.Appliquer(s, valeur, n);
        return;
    }
    Ecrire(s, {"info string unknown option '", nom, "'"});
}

#ifdef SKARVOLIN_REGLAGE
void AnnoncerParametres(TSessionComplete& s) {
    const moderne::TParametres& p = ParametresModerne(*s.Moderne);
    for (int32_t k = 0; k < moderne::NbParametres; ++k) {
        const moderne::TDescriptionParametre& d = moderne::DescriptionsParametres[k];
        Ecrire(s, {d.Nom, ", int, ", Nombre(moderne::LireParametre(p, k)).Vue(), ", ",
                   Nombre(d.Min).Vue(), ", ", Nombre(d.Max).Vue(), ", ", Nombre(d.Pas).Vue(),
                   ", 0.002"});
    }
}
#endif

int32_t EloDuNiveau(const TEtatUci& u) {
    // The top of the scale is the full strength itself.
    if (u.LimiterForce) return u.Elo < EloNiveauMax ? u.Elo : 0;
    return u.Skill < SkillMax ? EloDeSkill(u.Skill) : 0;
}

void OptionsParDefaut(TSessionComplete& s) {
    // The session is made with Search Classic's tables at Hash's default, as
    // the Classic choice of Search has them.
    s.Uci.HashMo = static_cast<int32_t>(HashDefaut);
    s.Uci.RechercheClassique = true;
    s.Uci.Chess960 = false;
    for (const TOptionUci& o : OptionsUci) {
        int64_t n = 0;
        if (o.Appliquer == AppliquerHash || o.Genre == TGenreOption::Bouton) continue;
        if (o.Genre == TGenreOption::Spin) Entier(o.Defaut, n);
        if (o.Genre == TGenreOption::Check) n = o.Defaut == "true" ? 1 : 0;
        o.Appliquer(s, o.Defaut, n);
    }
}
