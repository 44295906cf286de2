#include "search/modern/recherche.h"

#include <algorithm>

#include "eval/modern/evaluation.h"
#include "movegen/attaques.h"
#include "movegen/generation.h"
#include "movegen/predicats.h"
#include "position/bitboards.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/modern/histoires.h"
#include "search/modern/selecteur.h"
#include "search/scores.h"

bool EstNulleModerne(const TPosition& pos) {
    if (pos.DemiCoups >= 100) return true;
    const int32_t limite = std::max(pos.Ply - pos.DemiCoups, 1);
    for (int32_t i = pos.Ply - 4; i >= limite; i -= 2) {
        if (pos.HistoriqueCles[i] == pos.CleHachage) return true;
    }
    const TBitboards& b = pos.Bitboards[pos.Ply];
    if ((b.Types[Pion] | b.Types[Tour] | b.Types[Dame]) != 0) return false;
    return Compte(b.Types[Cavalier] | b.Types[Fou]) <= 1;
}

namespace moderne {

namespace {

// The static evaluation: the network's when it is on, the tapered one otherwise,
// kept clear of mate scores.
inline int32_t EvalStatique(TFilModerne& c, const TPosition& pos, int32_t ply) {
    const int32_t e =
        c.Nnue.Reseau != nullptr ? EvaluerNnue(c.Nnue, pos, ply) : EvaluerModerne(pos);
    return std::clamp<int32_t>(e, -EvalMax, EvalMax);
}

// Whether the opponent's queen has just come to attack a square next to the
// side to move's king: a threat a static evaluation does not see, a mate
// among them.
inline bool MenaceRoi(const TPosition& pos, const TNoeud& precedent) {
    if (precedent.Coup == AucunCoup || precedent.IndicePiece % 6 + 1 != Dame) return false;
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const uint64_t zone = Masques.Roi[PremiereCase(b.Types[Roi] & b.Camp[pos.Trait])];
    const int32_t c = precedent.Arrivee + 1;
    const uint64_t occupees = Occupees(b);
    return ((AttaquesFou(c, occupees) | AttaquesTour(c, occupees)) & zone) != 0;
}

// The score of a drawn node: 0, unless the move that reached the hundredth
// half-move mated (a mate ends the game before the draw can be claimed).
inline int32_t ScoreNulle(TPosition& pos, bool echec, int32_t ply) {
    if (!echec || pos.DemiCoups < 100) return 0;
    GenererCoups(pos);
    return pos.ListeCoups[pos.Ply].NbCoups == 0 ? -Mat + ply : 0;
}

// Whether the side to move has a piece other than pawns and the king.
inline bool APieces(const TPosition& pos) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    return (b.Camp[pos.Trait] &
            (b.Types[Cavalier] | b.Types[Fou] | b.Types[Tour] | b.Types[Dame])) != 0;
}

// The null move: the side to move passes. Its undo record is the three fields
// it changes; the fifty-move count starts again so that no repetition is seen
// through it.
struct TNul {
    int32_t Trait, PriseEnPassant, DemiCoups;
};
inline TNul JouerNul(TPosition& pos) {
    const TNul n{pos.Trait, pos.PriseEnPassant, pos.DemiCoups};
    pos.Bitboards[pos.Ply + 1] = pos.Bitboards[pos.Ply];
    pos.Trait = 3 - pos.Trait;
    pos.PriseEnPassant = AucuneCase;
    pos.DemiCoups = 0;
    pos.CleHachage ^= pos.CleTrait;
    ++pos.Ply;
    pos.HistoriqueCles[pos.Ply] = pos.CleHachage;
    return n;
}
inline void AnnulerNul(TPosition& pos, const TNul& n) {
    --pos.Ply;
    pos.CleHachage = pos.HistoriqueCles[pos.Ply];
    pos.Trait = n.Trait;
    pos.PriseEnPassant = n.PriseEnPassant;
    pos.DemiCoups = n.DemiCoups;
}

}  // namespace

// ---- Stop and reports -------------------------------------------------------

uint64_t NoeudsDesAides(const TFilModerne& c) {
    uint64_t n = 0;
    for (int32_t k = 0; k < c.NbAides; ++k) {
        const TFilModerne* a = c.Aides[k].load(std::memory_order_acquire);
        if (a != nullptr) n += a->NoeudsPublies.load(std::memory_order_relaxed);
    }
    return n;
}

TRapport Rapport(TFilModerne& c, TGenreRapport genre) {
    TRapport r{};
    r.Genre = genre;
    r.Position = c.M;
    r.Profondeur = c.ProfondeurRacine;
    r.ProfondeurSelective = c.ProfondeurSelective;
    r.Temps = Ecoule(c);
    r.NoeudsIteration = c.Noeuds - c.NoeudsIteration0;
    r.NoeudsTotal = c.Noeuds + (c.NbAides > 0 ? NoeudsDesAides(c) : 0);
    r.Remplissage = static_cast<uint64_t>(c.Table->Remplissage());
    return r;
}

// The one place the search asks whether to stop: a stop from outside, the
// node budget, the hard bound of the clock. The first iteration is never
// stopped by the clock, so that there is always a move. A helper stops when
// the main thread or the front end says so, looked at every node: the helpers
// leave the cores at once, and the main thread, which may be waiting for one
// when there are more threads than cores, gets it. A helper publishes its
// node count as it goes.
bool DoitArreter(TFilModerne& c) {
    if (c.Arret) return true;
    if (c.Numero != 0) {
        const TDrapeaux* drapeaux = c.Demande->Drapeaux;
        if (c.Partage->ArretAides.load(std::memory_order_relaxed) ||
            (drapeaux != nullptr && drapeaux->Arret.load(std::memory_order_relaxed)))
            return c.Arret = true;
        if ((++c.Compteur & MasqueSondage) == 0)
            c.NoeudsPublies.store(c.Noeuds, std::memory_order_relaxed);
        return false;
    }
    const TDemande& d = *c.Demande;
    if (d.Go.Noeuds != 0 && c.Noeuds + c.NoeudsAides >= d.Go.Noeuds) return c.Arret = true;
    if ((++c.Compteur & MasqueSondage) != 0) return false;
    if (c.NbAides > 0) c.NoeudsAides = NoeudsDesAides(c);
    if (d.Drapeaux != nullptr && d.Drapeaux->Arret.load(std::memory_order_relaxed))
        return c.Arret = true;
    // The ponder hit: from now the clock counts, from the go (the time pondered
    // on the opponent's clock was this move's too).
    if (c.EnPonder && d.Drapeaux->PonderHit.load(std::memory_order_relaxed)) c.EnPonder = false;
    if ((c.Compteur & MasquePeriodique) == 0 && c.ProfondeurRacine > 1)
        c.Canal->Rapporter(c.Canal->Contexte, Rapport(c, TGenreRapport::Periodique));
    if (c.EnPonder || c.Budget.Dur < 0 || c.ProfondeurRacine <= 1) return false;
    if (static_cast<int64_t>(c.Horloge() - c.Depart) >= c.Budget.Dur) c.Arret = true;
    return c.Arret;
}

// ---- Quiescence -------------------------------------------------------------

namespace {

// A quiescence node's best so far: its score and move (AucunCoup while none
// raised alpha), and its ply.
struct TMeilleurQuiescence {
    int32_t Ply;
    int32_t Score;
    TCoupCode Coup;
};

enum class TEssai { Suite, Coupure, Arret };

// One move of quiescence made, searched and taken back, and taken into the
// node's best score, move, line and alpha. A quiet check is made before it is
// known to be legal: with the mover's king left attacked (a pinned piece) it
// is taken back unsearched.
inline TEssai EssayerCoup(TFilModerne& c, TMeilleurQuiescence& n, int32_t piece, int32_t depart,
                          int32_t arrivee, int32_t promotion, bool verifierClouage, bool pv,
                          int32_t& alpha, int32_t beta) {
    TPosition& pos = *c.M;
    const int32_t camp = pos.Trait;
    const int32_t ply = n.Ply;
    const TCoupCode code = CoderCoup(depart, arrivee, promotion);
    TNoeud& noeud = Noeud(c, ply);
    noeud.Coup = code;
    noeud.IndicePiece = IndicePiece(pos, piece);
    noeud.Arrivee = arrivee - 1;
    JouerCoup(pos, depart, arrivee, promotion);
    CoupJoueNnue(c.Nnue, ply + 1);
    if (verifierClouage && RoiEnEchec(pos, camp)) {
        AnnulerCoup(pos);
        return TEssai::Suite;
    }
    c.Table->Prechercher(pos.CleHachage);
    const int32_t v = -Quiescence(c, -beta, -alpha, ply + 1, pv, false);
    AnnulerCoup(pos);
    if (c.Arret) return TEssai::Arret;
    if (v > n.Score) {
        n.Score = v;
        if (v > alpha) {
            n.Coup = code;
            if (pv) PrendreLigne(c, ply, code);
            if (v >= beta) return TEssai::Coupure;
            alpha = v;
        }
    }
    return TEssai::Suite;
}

}  // namespace

// At its first ply (echecs), once no capture cuts, the quiet checks of the
// pieces that lose nothing are searched too: a mate one move past the main
// search's horizon is seen.
int32_t Quiescence(TFilModerne& c, int32_t alpha, int32_t beta, int32_t ply, bool pv, bool echecs) {
    TPosition& pos = *c.M;
    // Step 1. Stop, count, line, depth reached.
    if (DoitArreter(c)) return 0;
    ++c.Noeuds;
    if (pv) c.LongueurPv[ply] = 0;
    if (ply > c.ProfondeurSelective) c.ProfondeurSelective = ply;
    // Step 2. Draws, and the end of the per-ply arrays.
    const bool echec = RoiEnEchec(pos, pos.Trait);
    if (EstNulleModerne(pos)) return ScoreNulle(pos, echec, ply);
    if (ply >= c.PlyLimite) return echec ? 0 : EvalStatique(c, pos, ply);
    // Step 3. The table: a cut outside the line, the move and evaluation kept.
    const TSondeModerne t = c.Table->Sonder(pos.CleHachage, ply, pos.DemiCoups);
    if (!pv && t.Trouve &&
        (t.Borne == BorneExacte || (t.Borne == BorneInferieure && t.Score >= beta) ||
         (t.Borne == BorneSuperieure && t.Score <= alpha)))
        return t.Score;
    // Step 4. Stand pat, out of check; the table's bound corrects the
    // evaluation, never with a mate: a bound is no mate seen on this line.
    TMeilleurQuiescence meilleur{ply, -Mat + ply, AucunCoup};
    int32_t eval = EvalAucune;
    if (!echec) {
        eval = t.Trouve && t.Eval != EvalAucune ? t.Eval : EvalStatique(c, pos, ply);
        meilleur.Score = eval;
        if (t.Trouve && !EstMat(t.Score) &&
            ((t.Borne == BorneInferieure && t.Score > eval) ||
             (t.Borne == BorneSuperieure && t.Score < eval)))
            meilleur.Score = t.Score;
        if (meilleur.Score >= beta) {
            if (!t.Trouve)
                c.Table->Stocker(pos.CleHachage, ply, AucunCoup, meilleur.Score, eval, 0,
                                 BorneInferieure);
            return meilleur.Score;
        }
        alpha = std::max(alpha, meilleur.Score);
    }
    // Step 5. The moves: every evasion in check, else only the captures and
    // queen promotions (no stalemate is seen here then).
    TSelecteur selecteur;
    PreparerSelecteur(selecteur, c, ply, t.Coup, echec);
    const int32_t alphaDepart = alpha;
    int32_t joues = 0;
    while (const TEntreeCoup* suivant = CoupSuivant(selecteur, c, ply)) {
        const TEntreeCoup e = *suivant;
        const int32_t depart = pos.Pieces[e.Piece].Emplacement;
        const bool tactique = EstTactique(e);
        // Step 6. Pruning: hopeless captures out of check, and a table move that loses.
        if (!echec) {
            if (e.Score == NoteTable && !EchangeAuMoins(pos, depart, e.Arrivee, e.Promotion, 0))
                continue;
            // A queen promotion that takes nothing: searched here only as the table move.
            if (e.Score < NoteBonnePrise) continue;
            if (e.Promotion == AucunePromotion &&
                eval + ValeurPrise(pos, e) + c.P.MargeDelta <= alpha) {
                meilleur.Score =
                    std::max(meilleur.Score, eval + ValeurPrise(pos, e) + c.P.MargeDelta);
                continue;
            }
        } else if (joues > 0 && meilleur.Score > -SeuilMat && !tactique && e.Score < NoteContre &&
                   !EchangeAuMoins(pos, depart, e.Arrivee, e.Promotion, 0)) {
            continue;  // a quiet evasion that loses material, once one evasion holds
        }
        // Steps 7 and 8. Make, search, take back; a better move.
        ++joues;
        const TEssai essai = EssayerCoup(c, meilleur, e.Piece, depart, e.Arrivee, e.Promotion,
                                         false, pv, alpha, beta);
        if (essai == TEssai::Arret) return 0;
        if (essai == TEssai::Coupure) break;
    }
    if (echec && joues == 0) return -Mat + ply;  // no evasion: mate
    if (echecs && !echec && meilleur.Score < beta) {
        // The knights, bishops, rooks and queens that can reach, on an empty
        // square, a square from which they attack the king.
        const TBitboards& b = pos.Bitboards[pos.Ply];
        const int32_t camp = pos.Trait;
        const int32_t roi = PremiereCase(b.Types[Roi] & b.Camp[3 - camp]);
        const uint64_t occupees = Occupees(b), vides = ~occupees;
        const uint64_t diagonales = AttaquesFou(roi, occupees);
        const uint64_t droites = AttaquesTour(roi, occupees);
        for (int32_t type = Cavalier; type <= Dame; ++type) {
            for (uint64_t pieces = b.Types[type] & b.Camp[camp];
                 pieces != 0 && meilleur.Score < beta; pieces &= pieces - 1) {
                const int32_t depart = PremiereCase(pieces);
                uint64_t cibles = 0;
                if (type == Cavalier) cibles = Masques.Cavalier[depart] & Masques.Cavalier[roi];
                if (type == Fou) cibles = AttaquesFou(depart, occupees) & diagonales;
                if (type == Tour) cibles = AttaquesTour(depart, occupees) & droites;
                if (type == Dame)
                    cibles = (AttaquesFou(depart, occupees) | AttaquesTour(depart, occupees)) &
                             (diagonales | droites);
                for (cibles &= vides; cibles != 0; cibles &= cibles - 1) {
                    const int32_t arrivee = PremiereCase(cibles);
                    if (!EchangeAuMoins(pos, depart, arrivee, AucunePromotion, 0)) continue;
                    const TEssai essai =
                        EssayerCoup(c, meilleur, pos.Echiquier[depart], depart, arrivee,
                                    AucunePromotion, true, pv, alpha, beta);
                    if (essai == TEssai::Arret) return 0;
                    if (essai == TEssai::Coupure) break;
                }
            }
        }
    }
    // Step 9. The table.
    const uint8_t borne = meilleur.Score >= beta                 ? BorneInferieure
                          : (pv && meilleur.Score > alphaDepart) ? BorneExacte
                                                                 : BorneSuperieure;
    c.Table->Stocker(pos.CleHachage, ply, meilleur.Coup, meilleur.Score, eval, 0, borne);
    return meilleur.Score;
}

// ---- The main search --------------------------------------------------------

// searchmoves, and in a MultiPV search the moves of the lines found before the
// current one set aside.
bool EstCoupRacineAutorise(const TFilModerne& c, const TEntreeCoup& e, TCoupCode code) {
    for (int32_t k = 0; k < c.LigneCourante; ++k) {
        if (c.Lignes[k].Pv[0] == code) return false;
    }
    const TDemande& d = *c.Demande;
    if (d.Go.NbCoupsRacine == 0) return true;
    for (int32_t k = 1; k <= d.Go.NbCoupsRacine; ++k) {
        const TCoupLigne& r = d.Go.CoupsRacine[k];
        if (r.Piece == e.Piece && r.Arrivee == e.Arrivee && r.Promotion == e.Promotion) return true;
    }
    return false;
}

int32_t Chercher(TFilModerne& c, int32_t alpha, int32_t beta, int32_t profondeur, int32_t ply,
                 bool pv, bool coupure) {
    TPosition& pos = *c.M;
    const bool racine = ply == 0;
    // Step 1. Depth exhausted: the quiescence search.
    if (profondeur <= 0) return Quiescence(c, alpha, beta, ply, pv, true);
    // Step 2. Stop, count, line, depth reached.
    if (DoitArreter(c)) return 0;
    ++c.Noeuds;
    if (pv) c.LongueurPv[ply] = 0;
    if (ply > c.ProfondeurSelective) c.ProfondeurSelective = ply;
    const bool echec = RoiEnEchec(pos, pos.Trait);
    if (!racine) {
        // Step 3. Draws, and the end of the per-ply arrays.
        if (EstNulleModerne(pos)) return ScoreNulle(pos, echec, ply);
        if (ply >= c.PlyLimite) return echec ? 0 : EvalStatique(c, pos, ply);
        // Step 4. Mate distance: no line here beats a mate already found nearer the root.
        alpha = std::max(alpha, -Mat + ply);
        beta = std::min(beta, Mat - ply - 1);
        if (alpha >= beta) return alpha;
    }
    // Step 5. The table: a cut outside the line when deep enough and the bound
    // decides (not in a singular search: the table's move is left out of it).
    TNoeud& noeud = Noeud(c, ply);
    const TCoupCode exclu = noeud.Exclu;
    const TSondeModerne t = c.Table->Sonder(pos.CleHachage, ply, pos.DemiCoups);
    const TCoupCode coupTable = racine && c.CoupRacine != AucunCoup ? c.CoupRacine : t.Coup;
    if (!pv && exclu == AucunCoup && t.Trouve && t.Profondeur >= profondeur &&
        (t.Borne == BorneExacte || (t.Borne == BorneInferieure && t.Score >= beta) ||
         (t.Borne == BorneSuperieure && t.Score <= alpha)))
        return t.Score;
    // Step 6. The static evaluation, corrected by the table's bound unless it is
    // a mate (as in quiescence); whether it improves.
    Noeud(c, ply + 1).Tueurs[0] = Noeud(c, ply + 1).Tueurs[1] = AucunCoup;
    noeud.Doubles = racine ? 0 : Noeud(c, ply - 1).Doubles;
    int32_t eval = EvalAucune;
    int32_t evalBrute = EvalAucune;
    bool progres = false;
    if (!echec) {
        evalBrute = t.Trouve && t.Eval != EvalAucune ? t.Eval : EvalStatique(c, pos, ply);
        eval = evalBrute;
        if (t.Trouve && !EstMat(t.Score) &&
            ((t.Borne == BorneInferieure && t.Score > eval) ||
             (t.Borne == BorneSuperieure && t.Score < eval)))
            eval = t.Score;
        const int32_t avant = Noeud(c, ply - 2).Eval;
        progres = avant == EvalAucune || evalBrute > avant;
    }
    noeud.Eval = evalBrute;
    if (!pv && !echec && exclu == AucunCoup) {
        // Step 7. Razoring: far below alpha, a quiescence search decides.
        if (profondeur <= c.P.ProfondeurRasoir &&
            eval + c.P.MargeRasoir * profondeur * profondeur < alpha) {
            const int32_t v = Quiescence(c, alpha - 1, alpha, ply, false, false);
            if (c.Arret) return 0;
            if (v < alpha) return v;
        }
        // Step 8. Reverse futility: far above beta, a shallow node is taken as
        // a cut, unless the queen has just come at the king.
        if (profondeur <= c.P.ProfondeurRetourFutilite && eval < SeuilMat &&
            !MenaceRoi(pos, Noeud(c, ply - 1)) &&
            eval - c.P.MargeRetourFutilite * (profondeur - (progres ? 1 : 0)) >= beta)
            return eval;
        // Step 9. Null move, not in pawn endings; verified at high depth.
        if (!c.SansNul && profondeur >= c.P.ProfondeurNul && eval >= beta && beta > -SeuilMat &&
            Noeud(c, ply - 1).Coup != AucunCoup && APieces(pos)) {
            const int32_t r = c.P.ReductionNul + profondeur / c.P.DiviseurProfondeurNul +
                              std::min((eval - beta) / c.P.MargeParPlyNul, c.P.PlyMargeNulMax);
            noeud.Coup = AucunCoup;
            const TNul nul = JouerNul(pos);
            CoupJoueNnue(c.Nnue, ply + 1);
            c.Table->Prechercher(pos.CleHachage);
            int32_t v = -Chercher(c, -beta, -beta + 1, profondeur - r, ply + 1, false, !coupure);
            AnnulerNul(pos, nul);
            if (c.Arret) return 0;
            if (v >= beta) {
                // A mate after a pass is no mate: the evaluation, above beta, stands for it.
                if (v >= SeuilMat) v = eval;
                if (profondeur < c.P.ProfondeurVerificationNul) return v;
                c.SansNul = true;
                const int32_t w = Chercher(c, beta - 1, beta, profondeur - r, ply, false, false);
                c.SansNul = false;
                if (c.Arret) return 0;
                if (w >= beta) return v;
            }
        }
    }
    // Step 10. Internal iterative reduction: no table move, a shallower search.
    if ((pv || coupure) && exclu == AucunCoup && profondeur >= c.P.ProfondeurReductionInterne &&
        coupTable == AucunCoup)
        --profondeur;
    // Step 11. The moves, generated and noted as they are reached.
    TSelecteur selecteur;
    PreparerSelecteur(selecteur, c, ply, coupTable, true);
    // Step 12. The moves, best first.
    const int32_t alphaDepart = alpha;
    int32_t meilleur = -Infini;
    TCoupCode meilleurCoup = AucunCoup;
    int32_t nbCoups = 0;
    TCoupCode calmes[NbCalmesNotes];
    int32_t piecesCalmes[NbCalmesNotes];
    int32_t nbCalmes = 0;
    bool sauterCalmes = false;
    // Lines are extended (by checks, by singular moves) only this near the root.
    const bool extensible = ply < c.P.PlyExtensionParProfondeur * c.ProfondeurRacine;
    while (const TEntreeCoup* suivant = CoupSuivant(selecteur, c, ply)) {
        const TEntreeCoup e = *suivant;
        const int32_t depart = pos.Pieces[e.Piece].Emplacement;
        const TCoupCode code = CoderCoup(depart, e.Arrivee, e.Promotion);
        if (racine && !EstCoupRacineAutorise(c, e, code)) continue;
        if (code == exclu) continue;
        const bool calme = !EstTactique(e);
        const int32_t ip = IndicePiece(pos, e.Piece);
        ++nbCoups;
        const int32_t histoire =
            calme ? c.Historique[pos.Trait][depart - 1][e.Arrivee - 1] +
                        (Noeud(c, ply - 1).Coup != AucunCoup
                             ? c.Continuation[Noeud(c, ply - 1).IndicePiece]
                                             [Noeud(c, ply - 1).Arrivee][ip][e.Arrivee - 1]
                             : 0)
                  : 0;
        int32_t reduction = c.Reductions[std::min(profondeur, 63)][std::min(nbCoups, 63)];
        // Step 12.1 Pruning of late and hopeless moves, once a move holds.
        if (!racine && meilleur > -SeuilMat) {
            const int32_t profondeurReduite = std::max(profondeur - 1 - reduction, 0);
            // Quiet checks are pruned by neither the move count, nor futility,
            // nor history, only by exchange; once the quiet moves are given
            // up, the selector hands out no others.
            if (calme) {
                if (!sauterCalmes && !DonneEchec(pos, e)) {
                    if (!pv && profondeur <= c.P.ProfondeurCoupsTardifs &&
                        nbCoups > SeuilCoupsTardifs(c.P, profondeur, progres)) {
                        sauterCalmes = true;
                        SauterCalmes(selecteur, pos);
                        continue;
                    }
                    if (!echec && profondeurReduite <= c.P.ProfondeurFutilite &&
                        eval + c.P.MargeFutilite + c.P.MargeFutiliteParPly * profondeurReduite <=
                            alpha) {
                        sauterCalmes = true;
                        SauterCalmes(selecteur, pos);
                        continue;
                    }
                    if (profondeurReduite < c.P.ProfondeurElaguageHistoire &&
                        histoire < c.P.ElaguageHistoire * profondeur)
                        continue;
                }
                if (!EchangeAuMoins(pos, depart, e.Arrivee, e.Promotion,
                                    c.P.SeeCalmeParPly2 * profondeurReduite * profondeurReduite))
                    continue;
            } else if (profondeur <= c.P.ProfondeurSeeCaptures && e.Score < NoteBonnePrise &&
                       !EchangeAuMoins(pos, depart, e.Arrivee, e.Promotion,
                                       c.P.SeeCaptureParPly * profondeur)) {
                continue;
            }
        }
        // Step 12.2 The table move singular: every other move, searched at half
        // depth, stays well under the table's score. Then it is searched deeper;
        // when the others beat beta too, the node is cut; when only the table's
        // score reached beta, the move is searched a ply shallower.
        int32_t singuliere = 0;
        if (!racine && !echec && code == t.Coup && exclu == AucunCoup &&
            profondeur >= c.P.ProfondeurSinguliere && t.Borne != BorneSuperieure &&
            t.Profondeur >= profondeur - c.P.PlyTableSinguliere && std::abs(t.Score) < SeuilMat &&
            extensible) {
            const int32_t betaS = t.Score - c.P.MargeSinguliere * profondeur;
            noeud.Exclu = code;
            const int32_t v =
                Chercher(c, betaS - 1, betaS, (profondeur - 1) / 2, ply, false, coupure);
            noeud.Exclu = AucunCoup;
            if (c.Arret) return 0;
            if (v < betaS) {
                singuliere = 1;
                if (!pv && v < betaS - c.P.MargeDouble && noeud.Doubles < c.P.DoublesMax)
                    singuliere = 2;
            } else if (betaS >= beta) {
                return betaS;
            } else if (t.Score >= beta) {
                singuliere = -1;
            }
        }
        // Step 12.3 Make the move; a check extends the line.
        if (racine && c.ProfondeurRacine > 1 && c.Numero == 0) {
            c.TexteCourant = TexteCoup(pos, depart, e.Arrivee, e.Promotion);
            TRapport r = Rapport(c, TGenreRapport::DebutCoupRacine);
            r.NumeroCoup = nbCoups;
            r.TexteCoup = c.TexteCourant.Vue();
            r.Ligne = &c.LigneRapport;
            if (r.Temps >= 1000) c.Canal->Rapporter(c.Canal->Contexte, r);
        }
        noeud.Coup = code;
        noeud.IndicePiece = ip;
        noeud.Arrivee = e.Arrivee - 1;
        JouerCoup(pos, depart, e.Arrivee, e.Promotion);
        CoupJoueNnue(c.Nnue, ply + 1);
        c.Table->Prechercher(pos.CleHachage);
        const bool donneEchec = RoiEnEchec(pos, pos.Trait);
        const int32_t echecEtendu = donneEchec && extensible ? 1 : 0;
        const int32_t extension = singuliere > 0   ? std::max(singuliere, echecEtendu)
                                  : singuliere < 0 ? echecEtendu - 1
                                                   : echecEtendu;
        if (singuliere == 2) ++noeud.Doubles;
        const int32_t nouvelle = profondeur - 1 + extension;
        // Step 12.4 Late moves first at a reduced depth with a null window; the
        // others with a null window; the line's moves with the full window.
        int32_t v = 0;
        if (profondeur >= c.P.ProfondeurReductions && nbCoups > 1 + (pv ? 1 : 0) &&
            (calme || e.Score < NoteBonnePrise)) {
            if (!pv) reduction += c.P.ReductionHorsLigne;
            if (coupure) reduction += c.P.ReductionCoupure;
            if (!progres) reduction += c.P.ReductionSansProgres;
            if (donneEchec) reduction -= c.P.ReductionEchec;
            if (calme)
                reduction -= histoire / c.P.DiviseurHistoireReduction;
            else
                reduction -= c.P.ReductionPrise;
            reduction = std::clamp(reduction, 0, nouvelle - 1);
            v = -Chercher(c, -alpha - 1, -alpha, nouvelle - reduction, ply + 1, false, true);
            if (v > alpha && reduction > 0)
                v = -Chercher(c, -alpha - 1, -alpha, nouvelle, ply + 1, false, !coupure);
        } else if (!pv || nbCoups > 1) {
            v = -Chercher(c, -alpha - 1, -alpha, nouvelle, ply + 1, false, !coupure);
        }
        if (pv && (nbCoups == 1 || (v > alpha && (racine || v < beta))))
            v = -Chercher(c, -beta, -alpha, nouvelle, ply + 1, true, false);
        AnnulerCoup(pos);
        if (singuliere == 2) --noeud.Doubles;
        if (c.Arret) return 0;
        if (calme && nbCalmes < NbCalmesNotes) {
            calmes[nbCalmes] = code;
            piecesCalmes[nbCalmes++] = ip;
        }
        // Step 12.5 A better move: the line, alpha, or a cut.
        if (v > meilleur) {
            meilleur = v;
            if (v > alpha) {
                meilleurCoup = code;
                if (pv) PrendreLigne(c, ply, code);
                if (racine) {
                    c.MeilleurIteration = code;
                    c.ScoreIteration = v;
                }
                if (v >= beta) {
                    if (calme)
                        RecompenserCalme(c, ply, profondeur, code, ip, calmes, piecesCalmes,
                                         nbCalmes);
                    break;
                }
                alpha = v;
            }
        }
    }
    // Step 13. No move searched: mate or stalemate (or every root move excluded,
    // or the one move a singular search left out).
    if (nbCoups == 0) return racine || exclu != AucunCoup ? alpha : (echec ? -Mat + ply : 0);
    if (meilleur == -Infini) meilleur = alpha;  // every move pruned
    // Step 14. The table.
    const uint8_t borne = meilleur >= beta                 ? BorneInferieure
                          : (pv && meilleur > alphaDepart) ? BorneExacte
                                                           : BorneSuperieure;
    if (exclu == AucunCoup)
        c.Table->Stocker(pos.CleHachage, ply, meilleurCoup, meilleur, evalBrute, profondeur, borne);
    return meilleur;
}

}  // namespace moderne
