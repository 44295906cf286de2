#include "search/modern/iterations.h"

#include <algorithm>

#include "movegen/generation.h"
#include "position/coups.h"
#include "search/modern/recherche.h"
#include "search/scores.h"

namespace moderne {

namespace {

// Lazy SMP: each helper leaves out some depths, in blocks of its own size and
// phase, so that the threads spread over the next iterations instead of all
// searching the same one; what one finds reaches the others through the table.
bool SauteProfondeur(int32_t numero, int32_t profondeur) {
    if (numero == 0) return false;
    const int32_t i = (numero - 1) % NbSauts;
    return ((profondeur + PhaseSaut[i]) / TailleSaut[i]) % 2 != 0;
}

}  // namespace

// The end of an iteration (or a failed window: a bound, no line), reported by
// the main thread; ligne is the MultiPV index, 0 first.
void RapporterIteration(TFilModerne& c, int32_t score, uint8_t borne, int32_t ligne,
                        const TCoupCode* pv, int32_t longueur) {
    if (c.Numero != 0) return;
    TPosition& pos = *c.M;
    TRapport r = Rapport(c, TGenreRapport::FinIteration);
    r.Score = score;
    r.Borne = borne;
    r.IndiceLigne = c.Demande->NbLignes > 1 ? ligne + 1 : 0;
    if (borne == BorneExacte) {
        LigneDe(pos, pv, longueur, c.LigneRapport);
    } else {
        c.LigneRapport.Longueur = 0;
    }
    r.Ligne = &c.LigneRapport;
    c.Canal->Rapporter(c.Canal->Contexte, r);
}

void LigneDe(TPosition& pos, const TCoupCode* coups, int32_t longueur, TLigne& ligne) {
    ligne.Longueur = 0;
    int32_t joues = 0;
    for (int32_t k = 0; k < longueur && k < LongueurLigneMax && pos.Ply < PlyMaximum; ++k) {
        const int32_t de = DepartCode(coups[k]), vers = ArriveeCode(coups[k]);
        const int32_t promotion = PromotionCode(coups[k]);
        GenererCoups(pos);
        const TListeCoups& liste = pos.ListeCoups[pos.Ply];
        bool legal = false;
        for (int32_t i = 1; i <= liste.NbCoups && !legal; ++i) {
            const TEntreeCoup& e = liste.Coups[i];
            legal = pos.Pieces[e.Piece].Emplacement == de && e.Arrivee == vers &&
                    e.Promotion == promotion;
        }
        if (!legal) break;
        ligne.CoupsLigne[ligne.Longueur++] = TCoupLigne{pos.Echiquier[de], vers, promotion, de};
        JouerCoup(pos, de, vers, promotion);
        ++joues;
    }
    for (int32_t k = 0; k < joues; ++k) AnnulerCoup(pos);
    GenererCoups(pos);  // the root list is whole again for whoever reads it next
}

// Iterative deepening of one thread, with an aspiration window; each MultiPV
// line in turn. The main thread also keeps the limits: the stability of the
// best move and of the score stretch or shrink the soft bound.
void Approfondir(TFilModerne& c, int32_t profondeurMax) {
    const TDemande& demande = *c.Demande;
    const bool infini = SansFin(demande);
    double instabilite = 0;
    int32_t scorePrecedent = 0;
    for (int32_t profondeur = 1; profondeur <= profondeurMax; ++profondeur) {
        if (SauteProfondeur(c.Numero, profondeur)) continue;
        c.ProfondeurRacine = profondeur;
        c.NoeudsIteration0 = c.Noeuds;
        // Step 1. Each line, the window widened until its score falls inside;
        // the lines kept sorted by score.
        for (c.LigneCourante = 0; c.LigneCourante < c.NbLignes; ++c.LigneCourante) {
            const int32_t ligne = c.LigneCourante;
            TLigneRacine& l = c.Lignes[ligne];
            c.CoupRacine = ligne == 0 ? c.PvRetenue[0] : l.Pv[0];
            const int32_t attendu = ligne == 0 ? c.ScoreRetenu : l.Score;
            int32_t delta = c.P.FenetreAspiration;
            int32_t alpha = -Infini, beta = Infini;
            // A mate score is no guess to aspire around: its distance changes by
            // whole plies from one iteration to the next.
            if (profondeur >= c.P.ProfondeurAspiration && !EstMat(attendu)) {
                alpha = std::max(attendu - delta, -Infini);
                beta = std::min(attendu + delta, Infini);
            }
            int32_t score = 0;
            for (;;) {
                // A stop keeps only a move of this window: a failed one's is a bound.
                c.MeilleurIteration = AucunCoup;
                score = Chercher(c, alpha, beta, profondeur, 0, true, false);
                if (c.Arret) break;
                if (score <= alpha) {
                    RapporterIteration(c, score, BorneSuperieure, ligne, nullptr, 0);
                    beta = (alpha + beta) / 2;
                    alpha = std::max(score - delta, -Infini);
                } else if (score >= beta) {
                    RapporterIteration(c, score, BorneInferieure, ligne, nullptr, 0);
                    beta = std::min(score + delta, Infini);
                } else {
                    break;
                }
                delta += delta / c.P.DiviseurElargissement;
            }
            if (c.Arret) break;
            std::memcpy(l.Pv, c.Pv[0], static_cast<size_t>(c.LongueurPv[0]) * sizeof(TCoupCode));
            l.Longueur = c.LongueurPv[0];
            l.Score = score;
            for (int32_t k = ligne; k > 0 && c.Lignes[k].Score > c.Lignes[k - 1].Score; --k)
                std::swap(c.Lignes[k], c.Lignes[k - 1]);
        }
        // Step 2. Stopped: the iteration's best move counts if it found one
        // (with MultiPV, once its first line is whole).
        // Its whole lines are reported first, so that the last report, which
        // repeats the first, says a depth and score some line of that depth said.
        if (c.Arret) {
            if (c.LigneCourante > 0) {
                std::memcpy(c.PvRetenue, c.Lignes[0].Pv,
                            static_cast<size_t>(c.Lignes[0].Longueur) * sizeof(TCoupCode));
                c.LongueurPvRetenue = c.Lignes[0].Longueur;
                c.ScoreRetenu = c.Lignes[0].Score;
                c.ProfondeurLigne = profondeur;
                c.BorneRetenue = BorneExacte;
                for (int32_t k = 0; k < c.LigneCourante; ++k)
                    RapporterIteration(c, c.Lignes[k].Score, BorneExacte, k, c.Lignes[k].Pv,
                                       c.Lignes[k].Longueur);
            } else if (c.MeilleurIteration != AucunCoup && c.LongueurPv[0] > 0 &&
                       c.Pv[0][0] == c.MeilleurIteration) {
                std::memcpy(c.PvRetenue, c.Pv[0],
                            static_cast<size_t>(c.LongueurPv[0]) * sizeof(TCoupCode));
                c.LongueurPvRetenue = c.LongueurPv[0];
                c.ScoreRetenu = c.ScoreIteration;
                c.ProfondeurLigne = profondeur;
                c.BorneRetenue = BorneInferieure;  // the moves not searched yet may do better
            }
            break;
        }
        // Step 3. The iteration's first line is kept; every line is reported.
        const TLigneRacine& premiere = c.Lignes[0];
        const bool change = c.LongueurPvRetenue > 0 && premiere.Pv[0] != c.PvRetenue[0];
        std::memcpy(c.PvRetenue, premiere.Pv,
                    static_cast<size_t>(premiere.Longueur) * sizeof(TCoupCode));
        c.LongueurPvRetenue = premiere.Longueur;
        c.ScoreRetenu = premiere.Score;
        c.ProfondeurRetenue = c.ProfondeurLigne = profondeur;
        c.BorneRetenue = BorneExacte;
        const int32_t score = premiere.Score;
        for (int32_t k = 0; k < c.NbLignes; ++k)
            RapporterIteration(c, c.Lignes[k].Score, BorneExacte, k, c.Lignes[k].Pv,
                               c.Lignes[k].Longueur);
        if (c.Numero != 0) {
            // A helper publishes its iteration and goes on until it is stopped.
            const std::lock_guard<std::mutex> verrou(c.VerrouPublie);
            std::memcpy(c.PvPubliee, c.PvRetenue,
                        static_cast<size_t>(c.LongueurPvRetenue) * sizeof(TCoupCode));
            c.LongueurPubliee = c.LongueurPvRetenue;
            c.ProfondeurPubliee = profondeur;
            c.ScorePublie = c.ScoreRetenu;
            continue;
        }
        // Step 4. Limits: a mate found within the asked number of moves, the clock.
        if (demande.Go.Mat > 0 && score >= SeuilMat && DistanceMat(score) <= demande.Go.Mat) break;
        if (demande.Go.Mat > 0 && profondeur >= 2 * demande.Go.Mat + 5) break;
        if (demande.Go.Noeuds != 0 && c.Noeuds + c.NoeudsAides >= demande.Go.Noeuds) break;
        instabilite = Instabilite(c.P, instabilite, change);
        if (!infini && !c.EnPonder && HorlogeDonnee(demande) && profondeur > 1) {
            const int64_t doux =
                BorneDouce(c.P, c.Budget, instabilite, profondeur, score, scorePrecedent);
            if (static_cast<int64_t>(c.Horloge() - c.Depart) >= doux) break;
        }
        scorePrecedent = score;
    }
}

// A thread's state ready to search pos: the main thread (numero 0) with the
// request's clock and lines, a helper with one line and no clock of its own.
void PreparerFil(TFilModerne& c, TPosition& pos, const TCanal& canal,
                 const TDemande& demande) {
    c.P = *c.ParametresChercheur;
    c.M = &pos;
    c.Canal = &canal;
    c.Demande = &demande;
    c.Budget = SansFin(demande) ? TBudgetModerne{-1, -1} : BudgetModerne(demande, c.P);
    c.Depart = c.Horloge();
    c.EnPonder = demande.Go.Ponder && demande.Drapeaux != nullptr &&
                 !demande.Drapeaux->PonderHit.load(std::memory_order_relaxed);
    c.Arret = false;
    c.Compteur = 0;
    c.Noeuds = 0;
    c.NoeudsAides = 0;
    c.NoeudsPublies.store(0, std::memory_order_relaxed);
    c.PlyRacine = pos.Ply;
    c.Nnue.Reseau = *c.ReseauEnUsage;
    NouvelleRacineNnue(c.Nnue);
    c.PlyLimite = std::min(PlyMaxModerne - 1, PlyMaximum - 2 - pos.Ply);
    c.SansNul = false;
    c.LongueurPvRetenue = 0;
    c.PvRetenue[0] = AucunCoup;
    c.ScoreRetenu = 0;
    c.ProfondeurRetenue = c.ProfondeurLigne = 0;
    c.BorneRetenue = BorneExacte;
    c.ProfondeurSelective = 0;
    for (int32_t k = 0; k < 2; ++k)
        c.Pile[k] = TNoeud{EvalAucune, AucunCoup, 0, 0, {0, 0}, AucunCoup, 0};
    c.Pile[2].Tueurs[0] = c.Pile[2].Tueurs[1] = AucunCoup;
    // MultiPV: as many lines as asked, and as there are root moves to search.
    c.LigneCourante = 0;
    int32_t coups = 0;
    GenererCoups(pos);
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        if (EstCoupRacineAutorise(c, liste.Coups[i], CodeDe(pos, liste.Coups[i]))) ++coups;
    }
    const int32_t demandees = c.Numero == 0 ? std::max(demande.NbLignes, 1) : 1;
    c.NbLignes = std::clamp(std::min(demandees, coups), 1, NbLignesMax);
    for (int32_t k = 0; k < c.NbLignes; ++k) {
        c.Lignes[k].Pv[0] = AucunCoup;
        c.Lignes[k].Longueur = 0;
        c.Lignes[k].Score = 0;
    }
}

}  // namespace moderne
