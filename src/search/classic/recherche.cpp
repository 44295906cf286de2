#include "search/classic/recherche.h"

#include <algorithm>
#include <cstring>

#include "eval/classic/evaluation.h"
#include "movegen/attaques.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "search/canal.h"
#include "search/classic/chercheur.h"
#include "search/classic/ordre.h"
#include "search/classic/rapports.h"
#include "search/classic/tables_hachage.h"

namespace {

// The clock test of both searches, made when the node count is a multiple of
// 2048 before the node is counted: a ponder hit first, then the budget, the node
// limit and a stop asked for by the front end. The first iteration is never
// stopped: it always completes, so every search has a move to play.
inline bool HorlogeArrete(TEtatRecherche& etat) {
    if ((etat.NbNoeuds & 2047) != 0 || etat.ProfondeurIteration <= 1) return false;
    PrendrePonderhit(etat);
    if (TempsRestant(etat)) {
        const bool limiteNoeuds = etat.Limites.Noeuds != 0 &&
                                  etat.NbNoeudsPrecedents + etat.NbNoeuds >= etat.Limites.Noeuds;
        const bool arret =
            etat.Drapeaux != nullptr && etat.Drapeaux->Arret.load(std::memory_order_relaxed);
        if (!limiteNoeuds && !arret) return false;
    }
    etat.RechercheActive = false;
    return true;
}

// A search restricted to some root moves: the root list keeps only those, in
// their generation order. A restriction that keeps nothing is not applied.
void GarderCoupsRacine(TPosition& pos, const TEtatRecherche& etat) {
    TListeCoups& liste = pos.ListeCoups[pos.Ply];
    int32_t gardes = 0;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        for (int32_t k = 1; k <= etat.Limites.NbCoupsRacine; ++k) {
            const TCoupLigne& c = etat.Limites.CoupsRacine[k];
            if (c.Piece == e.Piece && c.Arrivee == e.Arrivee && c.Promotion == e.Promotion) {
                liste.Coups[++gardes] = e;
                break;
            }
        }
    }
    if (gardes > 0) liste.NbCoups = gardes;
}

// TexteLigne of a ply: the coordinate text of the move searched there, written in
// place (no temporary text per move).
inline void EcritTexteCoup(const TPosition& pos, TEtatRecherche& etat, int32_t depart,
                           int32_t arrivee, int32_t promotion) {
    TTexteCoup& t = etat.TexteLigne[pos.Ply];
    t.Car[0] = pos.LettresColonnes[Colonne(depart)];
    t.Car[1] = pos.ChiffresRangees[Rangee(depart)];
    t.Car[2] = pos.LettresColonnes[Colonne(arrivee)];
    t.Car[3] = pos.ChiffresRangees[Rangee(arrivee)];
    int32_t n = 4;
    if (promotion >= Cavalier && promotion <= Dame) t.Car[n++] = "nbrq"[promotion - Cavalier];
    t.Car[n] = 0;
    t.Longueur = n;
}

// The node's line: its own move first, then the child's line, at most 101 moves.
inline void RemplitLigne(TLigne& ligne, const TEntreeCoup& e, int32_t depart,
                         const TLigne& enfant) {
    ligne.CoupsLigne[0] = TCoupLigne{e.Piece, e.Arrivee, e.Promotion, depart};
    const int32_t copies = std::min(enfant.Longueur, LongueurLigneMax - 1);
    std::memcpy(&ligne.CoupsLigne[1], &enfant.CoupsLigne[0],
                static_cast<size_t>(copies) * sizeof(TCoupLigne));
    ligne.Longueur = copies + 1;
}

inline int8_t Octet(int32_t v) {
    return static_cast<int8_t>(v);
}

}  // namespace

int16_t AlphaBeta(const TChercheur& ch, int16_t profondeur, int16_t alpha, int16_t beta,
                  TLigne& ligne) {
    TPosition& pos = ch.Position;
    TEtatRecherche& etat = ch.Etat;
    // Step 1. Clock test.
    if (HorlogeArrete(etat)) return 0;
    // Step 2. Count the node.
    ++etat.NbNoeuds;
    if (pos.Ply >= PlyMaximum) return Evaluer(pos);  // the per-ply arrays end close by
    // Step 3. Transposition table probe, at the root too, for the sake of CoupHachage.
    int16_t v = SondeHachage(ch, profondeur, alpha, beta);
    // Step 4. Below the root: a table cut, or a repetition.
    const bool racine = pos.Ply == etat.PlyRacine;
    if (!racine) {
        if (v != PasDeCoupure) return v;
        if (EstRepetition(pos)) return ScoreRepetition;
    }
    // Step 5. Depth 0: the quiescence search with the full window, stored as exact.
    if (profondeur == 0) {
        v = Quiescence(ch, FenetreMin, FenetreMax);
        if (!etat.RechercheActive) return 0;
        StockeHachage(ch, 0, v, BorneExacte, -1, -1, -1);
        return v;
    }
    // Step 6. The child line, emptied once for the whole node.
    TLigne enfant;
    enfant.Longueur = 0;
    bool alphaRelevee = false;
    // Step 7. The legal moves (at the root, only those the search is restricted to).
    GenererCoups(pos);
    if (racine && etat.Limites.NbCoupsRacine > 0) GarderCoupsRacine(pos, etat);
    const int32_t n = pos.ListeCoups[pos.Ply].NbCoups;
    // Step 8. Mate or stalemate, not stored.
    if (n == 0)
        return RoiEnEchec(pos, pos.Trait)
                   ? static_cast<int16_t>(-(Mat - (pos.Ply - etat.PlyRacine)))
                   : 0;
    // Step 9. The moves, best first.
    TrieCoups(ch);
    const int16_t sousProfondeur = static_cast<int16_t>(profondeur - 1);
    for (int32_t i = n; i >= 1; --i) {
        const TEntreeCoup e = pos.ListeCoups[pos.Ply].Coups[i];
        const int32_t depart = pos.Pieces[e.Piece].Emplacement;
        // Step 9.1 The move's text, for the reports.
        EcritTexteCoup(pos, etat, depart, e.Arrivee, e.Promotion);
        if (racine) {
            TRapport r = PreparerRapport(ch, TGenreRapport::DebutCoupRacine);
            r.NumeroCoup = n - i + 1;
            r.TexteCoup = etat.TexteLigne[pos.Ply].Vue();
            r.Ligne = &ligne;
            Rapporter(ch, r);
        }
        // Step 9.2 Make the move.
        JouerCoup(pos, depart, e.Arrivee, e.Promotion);
        // Step 9.3 Null window once a move has raised Alpha, searched again when it falls inside.
        if (alphaRelevee) {
            v = static_cast<int16_t>(-AlphaBeta(ch, sousProfondeur,
                                                static_cast<int16_t>(-alpha - 1),
                                                static_cast<int16_t>(-alpha), enfant));
            if (etat.RechercheActive && v > alpha && v < beta) {
                v = static_cast<int16_t>(-AlphaBeta(ch, sousProfondeur, static_cast<int16_t>(-beta),
                                                    static_cast<int16_t>(-alpha), enfant));
            }
        } else {
            v = static_cast<int16_t>(-AlphaBeta(ch, sousProfondeur, static_cast<int16_t>(-beta),
                                                static_cast<int16_t>(-alpha), enfant));
        }
        // Step 9.4 Take the move back.
        AnnulerCoup(pos);
        if (!etat.RechercheActive) return 0;  // stopped: nothing more is kept
        // Step 9.5 Beta cut: killer and a lower bound with its move.
        if (v >= beta) {
            etat.CoupsTueurs[pos.Ply] = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
            StockeHachage(ch, profondeur, beta, BorneInferieure, Octet(e.Piece), Octet(e.Arrivee),
                          Octet(e.Promotion));
            return beta;
        }
        // Step 9.6 A better move: the node's line.
        const bool meilleur = v > alpha;
        if (meilleur) {
            alpha = v;
            alphaRelevee = true;
            RemplitLigne(ligne, e, pos.Pieces[e.Piece].Emplacement, enfant);
        }
        // Step 9.7 Reports: after every root move, now and then below.
        if (racine) {
            TRapport r = PreparerRapport(ch, TGenreRapport::CoupRacine);
            r.Score = v;
            r.NouvelleLigne = meilleur;
            r.NumeroCoup = n - i + 1;
            r.TexteCoup = etat.TexteLigne[pos.Ply].Vue();
            r.Ligne = &ligne;
            Rapporter(ch, r);
        } else if ((etat.NbNoeuds & 65535) == 0) {
            Rapporter(ch, PreparerRapport(ch, TGenreRapport::Periodique));
        }
    }
    // Step 10. Transposition table store: exact when a move raised Alpha, else an
    // upper bound; no move.
    StockeHachage(ch, profondeur, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

int16_t Quiescence(const TChercheur& ch, int16_t alpha, int16_t beta) {
    TPosition& pos = ch.Position;
    TEtatRecherche& etat = ch.Etat;
    // Step 1. Clock test.
    if (HorlogeArrete(etat)) return 0;
    // Step 2. Count the node.
    ++etat.NbNoeuds;
    if (pos.Ply >= PlyMaximum) return Evaluer(pos);  // the per-ply arrays end close by
    // Step 3. Quiescence table probe.
    int16_t v = SondeHachageQ(ch, alpha, beta);
    if (v != PasDeCoupure) return v;
    // Step 4. In check: every reply, one ply of the main search; nothing stored.
    if (RoiEnEchec(pos, pos.Trait)) {
        v = AlphaBeta(ch, 1, alpha, beta, *etat.LigneQuiescence);
        return etat.RechercheActive ? v : 0;
    }
    // Step 5. Stand pat.
    const int16_t e = Evaluer(pos);
    if (e >= beta) return beta;
    if (e > alpha) alpha = e;
    // Step 6. Captures and promotions, best first.
    GenererCaptures(pos);
    TrieCoupsQ(ch);
    bool alphaRelevee = false;
    // Step 7. The captures.
    for (int32_t i = pos.ListeCoups[pos.Ply].NbCoups; i >= 1; --i) {
        const TEntreeCoup c = pos.ListeCoups[pos.Ply].Coups[i];
        // Step 7.1 A promotion onto an empty square ends the loop.
        if (pos.Pieces[pos.Echiquier[c.Arrivee]].Valeur < 200) break;
        // Step 7.2 Make the capture.
        JouerCoup(pos, pos.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        // Step 7.3 The selective depth.
        if (pos.Ply - etat.PlyRacine > etat.ProfondeurSelective)
            etat.ProfondeurSelective = pos.Ply - etat.PlyRacine;
        // Step 7.4 Null window once Alpha is raised, searched again when it falls inside.
        if (alphaRelevee) {
            v = static_cast<int16_t>(
                -Quiescence(ch, static_cast<int16_t>(-alpha - 1), static_cast<int16_t>(-alpha)));
            if (etat.RechercheActive && v > alpha && v < beta) {
                v = static_cast<int16_t>(
                    -Quiescence(ch, static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha)));
            }
        } else {
            v = static_cast<int16_t>(
                -Quiescence(ch, static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha)));
        }
        // Step 7.5 Take the capture back.
        AnnulerCoup(pos);
        if (!etat.RechercheActive) return 0;  // stopped: nothing more is kept
        // Step 7.6 Beta cut: killer and a lower bound with its move.
        if (v >= beta) {
            etat.CoupsTueurs[pos.Ply] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            StockeHachageQ(ch, beta, BorneInferieure, Octet(c.Piece), Octet(c.Arrivee),
                           Octet(c.Promotion));
            return beta;
        }
        // Step 7.7 A better capture raises Alpha.
        if (v > alpha) {
            alpha = v;
            alphaRelevee = true;
        }
    }
    // Step 8. Quiescence table store: exact when a capture raised Alpha, else an
    // upper bound; no move.
    StockeHachageQ(ch, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

bool TempsRestant(const TEtatRecherche& etat) {
    // The tick count wraps; the unsigned difference is the elapsed time all the same.
    return etat.Horloge() - etat.TopChrono < etat.TempsAlloue;
}

void PrendrePonderhit(TEtatRecherche& etat) {
    // The search goes on under the limits of its "go", counted from the "go".
    if (!etat.Limites.Ponder || etat.Drapeaux == nullptr ||
        !etat.Drapeaux->PonderHit.load(std::memory_order_relaxed))
        return;
    etat.Limites = etat.LimitesPonderhit;
    etat.Limites.Ponder = false;
    etat.TempsAlloue =
        etat.Limites.Mode == TModeTemps::SansChrono ? UINT32_MAX : etat.Limites.TempsAlloue;
}

bool EstRepetition(const TPosition& pos) {
    const int32_t debut = std::max(pos.Ply - 2 - pos.DemiCoups, 1);
    for (int32_t i = debut; i <= pos.Ply - 3; ++i) {
        if (pos.HistoriqueCles[i] == pos.CleHachage) return true;
    }
    return false;
}
