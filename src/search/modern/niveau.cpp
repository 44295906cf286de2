#include "search/modern/niveau.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "movegen/generation.h"
#include "platform/plateforme.h"
#include "position/attaques.h"
#include "search/modern/temps.h"
#include "search/scores.h"

namespace {

// The calibration: measured points on the scale of Stockfish 15.1's UCI_Elo.
// Each row is the level at its own Elo, with what its matches against
// Stockfish at 10+0.1 measured (Mesure, against Stockfish's UCI_Elo
// Adversaire); its comment names the rows of tools/matches/niveaux.md ("On
// network 7", and network 8's after them) that measured it. Between two rows
// the node budget is interpolated geometrically, the rest linearly. The top
// row is the full strength, measured the same way and rounded down.
constexpr TNiveau Calibrage[] = {
    {1000, 80, 1, 320, 280, 1110, 1350},     // "1000, n7-final", Stockfish's lowest is 1350
    {1350, 880, 1, 195, 180, 1335, 1350},    // "1350, n8" ("1350, n7-final": 54.2%)
    {1800, 8800, 2, 95, 110, 1795, 1800},    // "1800, n8" ("1800, n7-main": 48.3%)
    {2400, 180000, 4, 20, 35, 2330, 2400},   // "2400, n8" ("2400, n7-rule": 43.3%)
    {2600, 100000000, 4, 0, 0, 2595, 2600},  // "full, 2600" and "full, 2700": no draw
};
constexpr int32_t NbPoints = static_cast<int32_t>(sizeof(Calibrage) / sizeof(Calibrage[0]));
static_assert(Calibrage[0].Elo == EloNiveauMin && Calibrage[NbPoints - 1].Elo == EloNiveauMax);

// A level's time on the clock, as a person's: the soft bound of the clock times
// the position's difficulty, DifficulteBase + moves / DifficulteCoups + captures /
// DifficultePrises + DifficulteEchec in check, at most DifficulteMax; times a mood
// drawn in HumeurMin..HumeurMax. A forced move takes TempsCoupForce ms.
constexpr double DifficulteBase = 0.4;
constexpr double DifficulteCoups = 35.0;
constexpr double DifficultePrises = 10.0;
constexpr double DifficulteEchec = 0.3;
constexpr double DifficulteMax = 2.0;
constexpr double HumeurMin = 0.6;
constexpr double HumeurMax = 1.3;
constexpr int64_t TempsCoupForce = 300;

// SplitMix64's finaliser: every bit of x moves every bit of the result.
constexpr uint64_t Melanger(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The draw of one root move, 0..1, from the game's seed, the position and the move.
double Tirage(uint64_t graine, uint64_t cle, uint32_t code) {
    const uint64_t x = Melanger(graine ^ Melanger(cle ^ (static_cast<uint64_t>(code) << 40)));
    return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

struct TCoupRacine {
    TCoupLigne Coup;
    uint32_t Code;  // departure, arrival and promotion: what the draw is keyed on
    int32_t Score;
};

}  // namespace

std::span<const TNiveau> CalibrageNiveaux() {
    return Calibrage;
}

TNiveau NiveauDeElo(int32_t elo) {
    elo = std::clamp(elo, EloNiveauMin, EloNiveauMax);
    int32_t k = 0;
    while (k + 2 < NbPoints && elo > Calibrage[k + 1].Elo) ++k;
    const TNiveau& a = Calibrage[k];
    const TNiveau& b = Calibrage[k + 1];
    if (elo == a.Elo) return a;
    if (elo == b.Elo) return b;
    const double t = static_cast<double>(elo - a.Elo) / (b.Elo - a.Elo);
    const auto lineaire = [t](int32_t x, int32_t y) {
        return static_cast<int32_t>(std::lround(x + (y - x) * t));
    };
    TNiveau n{};
    n.Elo = elo;
    n.Noeuds = static_cast<uint64_t>(std::llround(std::exp(
        std::log(static_cast<double>(a.Noeuds)) +
        (std::log(static_cast<double>(b.Noeuds)) - std::log(static_cast<double>(a.Noeuds))) * t)));
    n.ProfChoix = lineaire(a.ProfChoix, b.ProfChoix);
    n.Bruit = lineaire(a.Bruit, b.Bruit);
    n.PerteMax = lineaire(a.PerteMax, b.PerteMax);
    return n;
}

int32_t EloDeSkill(int32_t skill) {
    skill = std::clamp(skill, 0, SkillMax);
    return EloNiveauMin + (EloNiveauMax - EloNiveauMin) * skill / SkillMax;
}

uint64_t GraineSuivante(uint64_t graine, uint64_t ticks) {
    return Melanger(graine ^ Melanger(ticks));
}

namespace {

// The level's move: the main search, then the draw.
TResultatRecherche ChoisirCoup(TChercheurModerne& c, TPosition& pos, const TCanal& canal,
                               const TDemande& demande, const TNiveau& niveau, uint64_t graine,
                               uint32_t depart) {
    TDemande d = demande;
    d.Go.Noeuds = d.Go.Noeuds == 0 ? niveau.Noeuds : std::min(d.Go.Noeuds, niveau.Noeuds);
    const TResultatRecherche principal = RechercherModerne(c, pos, canal, d);
    const auto arrete = [&]() {
        return demande.Drapeaux != nullptr && demande.Drapeaux->Arret.load();
    };
    if (!principal.Trouve || niveau.Bruit <= 0 || principal.Score >= SeuilMat || arrete())
        return principal;

    // The searches of the draw: silent, at a fixed depth, within what is left of
    // the main search's hard bound (none while a ponder search waits for its hit).
    TDemande sous = demande;
    sous.Go.TempsDonne[Blanc] = sous.Go.TempsDonne[Noir] = false;
    sous.Go.CoupsRestants = 0;
    sous.Go.TempsFixe = -1;
    sous.Go.Mat = 0;
    sous.Go.Infini = false;
    sous.Go.Ponder = false;
    sous.Marge = 0;
    sous.Go.Noeuds = d.Go.Noeuds;
    // The depths of the draw stay within a depth asked for.
    const auto borner = [&](int32_t p) {
        return demande.Go.Profondeur > 0 ? std::min(p, demande.Go.Profondeur) : p;
    };
    int64_t fin = -1;  // ms after depart at which the draw gives up
    const bool enAttente =
        demande.Go.Ponder && demande.Drapeaux != nullptr && !demande.Drapeaux->PonderHit.load();
    if (!enAttente) fin = BudgetModerne(demande, ParametresModerne(c)).Dur;
    const auto reste = [&]() -> int64_t {
        return fin < 0 ? -1 : fin - static_cast<int64_t>(PlateformeTicks() - depart);
    };
    const auto chercherCoup = [&](const TCoupRacine& r, int32_t profondeur,
                                  TResultatRecherche& sortie) {
        const int64_t temps = reste();
        if (fin >= 0 && temps < 2) return false;
        sous.Go.TempsFixe = temps;
        sous.Go.Profondeur = profondeur;
        sous.Go.NbCoupsRacine = 1;
        sous.Go.CoupsRacine[1] = r.Coup;
        sortie = RechercherModerne(c, pos, CanalMuet, sous);
        return sortie.Trouve && !arrete();
    };

    // The root moves (those of searchmoves, if given).
    TCoupRacine coups[NbCoupsMax];
    int32_t nb = 0;
    GenererCoups(pos);
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= liste.NbCoups && nb < NbCoupsMax; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        bool retenu = demande.Go.NbCoupsRacine == 0;
        for (int32_t k = 1; k <= demande.Go.NbCoupsRacine && !retenu; ++k) {
            const TCoupLigne& r = demande.Go.CoupsRacine[k];
            retenu = r.Piece == e.Piece && r.Arrivee == e.Arrivee && r.Promotion == e.Promotion;
        }
        if (!retenu) continue;
        const int32_t de = pos.Pieces[e.Piece].Emplacement;
        coups[nb++] =
            TCoupRacine{TCoupLigne{e.Piece, e.Arrivee, e.Promotion, de},
                        static_cast<uint32_t>(de) | static_cast<uint32_t>(e.Arrivee) << 8 |
                            static_cast<uint32_t>(e.Promotion + 1) << 16,
                        0};
    }
    if (nb < 2) return principal;

    // Every root move scored at the choice depth; the main search's move is
    // worth at least the best of them.
    uint64_t noeuds = principal.Bilan.NbNoeudsTotal;
    int32_t principalIndice = -1;
    int32_t meilleurScore = -Mat;
    for (int32_t i = 0; i < nb; ++i) {
        TResultatRecherche r;
        if (!chercherCoup(coups[i], borner(niveau.ProfChoix), r)) return principal;
        noeuds += r.Bilan.NbNoeudsTotal;
        coups[i].Score = r.Score;
        meilleurScore = std::max(meilleurScore, r.Score);
        const TCoupLigne& p = coups[i].Coup;
        if (p.Piece == principal.Coup.Piece && p.Arrivee == principal.Coup.Arrivee &&
            p.Promotion == principal.Coup.Promotion)
            principalIndice = i;
    }
    if (principalIndice >= 0)
        coups[principalIndice].Score = std::max(coups[principalIndice].Score, meilleurScore);

    // The draw: the best score plus its share of noise, among the moves that
    // lose less than PerteMax. A pawn is promoted to a queen: to a lesser piece
    // only when the main search chose it (a short search scores the two alike
    // where the new piece is taken at once, or where the same mate follows).
    int32_t choisi = principalIndice;
    double meilleurTirage = -1e9;
    for (int32_t i = 0; i < nb; ++i) {
        if (coups[i].Score < meilleurScore - niveau.PerteMax) continue;
        const int32_t promotion = coups[i].Coup.Promotion;
        if (i != principalIndice && promotion != AucunePromotion && promotion != Dame) continue;
        const double t =
            coups[i].Score + niveau.Bruit * Tirage(graine, pos.CleHachage, coups[i].Code);
        if (t > meilleurTirage) {
            meilleurTirage = t;
            choisi = i;
        }
    }
    TResultatRecherche resultat = principal;
    if (choisi >= 0 && choisi != principalIndice) {
        // The move drawn, searched again as deep as the main search went: kept
        // only when it does not lose more than PerteMax.
        TResultatRecherche r;
        if (chercherCoup(coups[choisi],
                         borner(std::max(principal.ProfondeurLigne - 1, niveau.ProfChoix)), r)) {
            noeuds += r.Bilan.NbNoeudsTotal;
            if (r.Score >= principal.Score - niveau.PerteMax) resultat = r;
        }
    }
    resultat.Bilan.NbNoeudsTotal = noeuds;
    return resultat;
}

}  // namespace

int64_t TempsHumain(TPosition& pos, const TDemande& demande, const TBudgetModerne& budget,
                    uint64_t graine) {
    // Only the clock: no movetime, depth, nodes, mate, infinite or ponder.
    const TParametresGo& go = demande.Go;
    if (!HorlogeDonnee(demande) || go.TempsFixe >= 0 || go.Profondeur > 0 || go.Noeuds != 0 ||
        go.Mat > 0 || go.Infini || go.Ponder || budget.Doux < 0)
        return 0;
    GenererCoups(pos);
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    if (liste.NbCoups <= 1) return std::min<int64_t>(TempsCoupForce, budget.Doux);
    int32_t prises = 0;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) prises += liste.Coups[i].Prise;
    // Harder with more moves to weigh, more captures to see through, a check to answer.
    double difficulte = DifficulteBase + liste.NbCoups / DifficulteCoups +
                        prises / DifficultePrises +
                        (RoiEnEchec(pos, pos.Trait) ? DifficulteEchec : 0.0);
    difficulte = std::min(difficulte, DifficulteMax);
    // Some moves are seen at once, others are thought over: the game's draw says which.
    const double humeur = HumeurMin + (HumeurMax - HumeurMin) * Tirage(graine, pos.CleHachage, 0);
    const auto temps = static_cast<int64_t>(static_cast<double>(budget.Doux) * difficulte * humeur);
    return std::clamp<int64_t>(temps, 1, budget.Dur);
}

TResultatRecherche RechercherNiveau(TChercheurModerne& c, TPosition& pos, const TCanal& canal,
                                    const TDemande& demandee, const TNiveau& niveau,
                                    uint64_t graine, bool tempsHumain) {
    const TDemande demande = DemandePlafonnee(demandee);
    const uint32_t depart = PlateformeTicks();
    const int64_t pense =
        tempsHumain
            ? TempsHumain(pos, demande, BudgetModerne(demande, ParametresModerne(c)), graine)
            : 0;
    const TResultatRecherche r = ChoisirCoup(c, pos, canal, demande, niveau, graine, depart);
    if (!r.Trouve) return r;
    // The move is known; it is played when a person's would be, or once stopped.
    const auto reste = [&]() { return pense - static_cast<int64_t>(PlateformeTicks() - depart); };
    const TDrapeaux* drapeaux = demande.Drapeaux;
    if (drapeaux == nullptr) {
        if (reste() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reste()));
        return r;
    }
    const auto arrete = [drapeaux]() { return drapeaux->Arret.load(); };
    for (int64_t ms = reste(); ms > 0 && !arrete(); ms = reste()) drapeaux->Attendre(ms, arrete);
    return r;
}
