#include "front/go_complet.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "front/mots.h"
#include "front/options_completes.h"
#include "front/rapports_complets.h"
#include "movegen/coups_legaux.h"
#include "search/classic/classique.h"
#include "search/demande.h"
#include "search/modern/chercheur.h"
#include "search/modern/niveau.h"

namespace {

void Ecrire(TSessionComplete& s, std::initializer_list<std::string_view> morceaux) {
    s.Canal.Ecrire(morceaux);
}

// The words of a "go" line in p. Unknown words are said and skipped. A refused
// value never leaves a search without an end: a bad limit becomes its smallest
// value, a bad clock the default protocol's one second, each said.
void LireGo(TSessionComplete& s, std::string_view reste, TParametresGo& p) {
    p = TParametresGo{};
    p.TempsFixe = -1;
    TPosition& pos = *s.Partie.Position;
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
                p.CoupsRacine[++p.NbCoupsRacine] = c;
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

// The request of the go just read: the game's go record, its side to move and
// depth cap, and the options that bear on a search.
TDemande DemandeDuGo(TSessionComplete& s) {
    TDemande d{};
    d.Go = s.Partie.Go;
    d.Trait = s.Partie.Position->Trait;
    d.Marge = s.Uci.MargeCoup;
    d.NbLignes = s.Uci.MultiPv;
    d.PlafondProfondeur = s.Partie.ProfondeurLimite;
    d.Drapeaux = &s.Uci.Recherche->Drapeaux;
    return d;
}

// The search thread: the search, the wait for "stop" where the protocol asks for
// one, then the final report and the bestmove.
void ChercherEtRepondre(TSessionComplete& s, TDemande demande) {
    TRechercheUci& r = *s.Uci.Recherche;
    TPosition& pos = *s.Partie.Position;
    const TEtatRecherche& classique = s.Classique->Etat;
    const uint32_t debut = classique.Horloge();
    // The one switch between the two searches.
    TResultatRecherche resultat;
    const int32_t elo = EloDuNiveau(s.Uci);
    if (s.Uci.RechercheClassique) {
        if (elo > 0)
            Ecrire(s, {"info string Search Classic has no levels: it plays at full strength"});
        resultat = RechercherClassique(*s.Classique, pos, s.Canal, demande);
    } else if (elo > 0 && !SansFin(demande)) {
        // A level plays every search but analysis (infinite, or no limit at all).
        resultat = RechercherNiveau(*s.Moderne, pos, s.Canal, demande, NiveauDeElo(elo),
                                    s.Uci.Graine, s.Uci.TempsHumain);
    } else {
        resultat = RechercherModerne(*s.Moderne, pos, s.Canal, demande);
    }
    r.Drapeaux.Attendre(-1, [&]() { return !DoitAttendre(demande.Go, r.Drapeaux); });
    if (!r.Quitter.load()) {
        if (!resultat.Trouve) {
            EcrireFinSansCoup(r.Redacteur, s.Canal);
        } else {
            // The modern search keeps its own clock: its time counts from here.
            const uint32_t depuis = s.Uci.RechercheClassique ? classique.TopDepart : debut;
            const uint32_t temps = classique.Horloge() - depuis;
            EcrireFinRecherche(r.Redacteur, resultat, temps, s.Canal);
        }
    }
    r.EnCours.store(false);
}

}  // namespace

void CommandeGo(TSessionComplete& s, std::string_view reste) {
    TEtatUci& u = s.Uci;
    TRechercheUci& r = *u.Recherche;
    LireGo(s, reste, s.Partie.Go);
    if (u.RechercheClassique && (u.Fils > 1 || u.MultiPv > 1))
        Ecrire(s, {"info string Search Classic searches one line on one thread: Threads ",
                   Nombre(u.Fils).Vue(), " and MultiPV ", Nombre(u.MultiPv).Vue(),
                   " apply to Search Modern only"});
    const TDemande demande = DemandeDuGo(s);
    r.Drapeaux.Arret.store(false);
    r.Drapeaux.PonderHit.store(false);
    r.Quitter.store(false);
    DebuterRecherche(r.Redacteur, *s.Partie.Position, u.MontrerChances, u.Chess960);
    r.EnCours.store(true);
    r.Fil = std::thread(ChercherEtRepondre, std::ref(s), demande);
}
