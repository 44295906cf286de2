#include "search/recherche.h"

#include <algorithm>
#include <cstring>

#include "movegen/attaques.h"
#include "movegen/evaluation.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "search/canal.h"
#include "search/ordre.h"
#include "search/rapports.h"
#include "search/tables_hachage.h"

namespace {

// The clock test of both searches, made when the node count is a multiple of
// 2048 before the node is counted: the budget, then the node limit, then a stop
// asked for from outside. The first iteration is never stopped: it always
// completes, so every search has a move to play.
inline bool HorlogeArrete(TSkarvolin& m) {
    if ((m.NbNoeuds & 2047) != 0 || m.ProfondeurIteration <= 1) return false;
    if (TempsRestant(m)) {
        const bool limiteNoeuds =
            m.Limites.Noeuds != 0 && m.NbNoeudsPrecedents + m.NbNoeuds >= m.Limites.Noeuds;
        if (!limiteNoeuds && !m.Canal->ArretDemande(m.Canal->Contexte)) return false;
    }
    m.RechercheActive = false;
    return true;
}

// A search restricted to some root moves: the root list keeps only those, in
// their generation order. A restriction that keeps nothing is not applied.
void GarderCoupsRacine(TSkarvolin& m) {
    TListeCoups& liste = m.ListeCoups[m.Ply];
    int32_t gardes = 0;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        for (int32_t k = 1; k <= m.Limites.NbCoupsRacine; ++k) {
            const TCoupMemorise& c = m.Limites.CoupsRacine[k];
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
inline void EcritTexteCoup(TSkarvolin& m, int32_t depart, int32_t arrivee, int32_t promotion) {
    TTexteCoup& t = m.TexteLigne[m.Ply];
    t.Car[0] = m.LettresColonnes[Colonne(depart)];
    t.Car[1] = m.ChiffresRangees[Rangee(depart)];
    t.Car[2] = m.LettresColonnes[Colonne(arrivee)];
    t.Car[3] = m.ChiffresRangees[Rangee(arrivee)];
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

int16_t AlphaBeta(TSkarvolin& m, int16_t profondeur, int16_t alpha, int16_t beta, TLigne& ligne) {
    // Step 1. Clock test.
    if (HorlogeArrete(m)) return 0;
    // Step 2. Count the node.
    ++m.NbNoeuds;
    if (m.Ply >= PlyMaximum) return Evaluer(m);  // the per-ply arrays end close by
    // Step 3. Transposition table probe, at the root too, for the sake of CoupHachage.
    int16_t v = SondeHachage(m, profondeur, alpha, beta);
    // Step 4. Below the root: a table cut, or a repetition.
    const bool racine = m.Ply == m.PlyRacine;
    if (!racine) {
        if (v != PasDeCoupure) return v;
        if (EstRepetition(m)) return ScoreRepetition;
    }
    // Step 6. Depth 0: the quiescence search with the full window, stored as exact.
    if (profondeur == 0) {
        v = Quiescence(m, FenetreMin, FenetreMax);
        if (!m.RechercheActive) return 0;
        StockeHachage(m, 0, v, BorneExacte, -1, -1, -1);
        return v;
    }
    // Step 5. The child line, emptied once for the whole node.
    TLigne enfant;
    enfant.Longueur = 0;
    bool alphaRelevee = false;
    // Step 7. The legal moves (at the root, only those the search is restricted to).
    GenererCoups(m);
    if (racine && m.Limites.NbCoupsRacine > 0) GarderCoupsRacine(m);
    const int32_t n = m.ListeCoups[m.Ply].NbCoups;
    // Step 8. Mate or stalemate, not stored.
    if (n == 0)
        return RoiEnEchec(m, m.Trait) ? static_cast<int16_t>(-(Mat - (m.Ply - m.PlyRacine))) : 0;
    // Step 9. The moves, best first.
    TrieCoups(m);
    const int16_t sousProfondeur = static_cast<int16_t>(profondeur - 1);
    for (int32_t i = n; i >= 1; --i) {
        const TEntreeCoup e = m.ListeCoups[m.Ply].Coups[i];
        const int32_t depart = m.Pieces[e.Piece].Emplacement;
        // Step 9.1 The move's text, for the reports.
        EcritTexteCoup(m, depart, e.Arrivee, e.Promotion);
        if (racine) {
            TRapport r = PreparerRapport(m, TGenreRapport::DebutCoupRacine);
            r.NumeroCoup = n - i + 1;
            r.TexteCoup = m.TexteLigne[m.Ply].Vue();
            r.Ligne = &ligne;
            Rapporter(m, r);
        }
        // Step 9.2 Make the move.
        JouerCoup(m, depart, e.Arrivee, e.Promotion);
        // Step 9.3 Null window once a move has raised Alpha, searched again when it falls inside.
        if (alphaRelevee) {
            v = static_cast<int16_t>(-AlphaBeta(m, sousProfondeur, static_cast<int16_t>(-alpha - 1),
                                                static_cast<int16_t>(-alpha), enfant));
            if (m.RechercheActive && v > alpha && v < beta) {
                v = static_cast<int16_t>(-AlphaBeta(m, sousProfondeur, static_cast<int16_t>(-beta),
                                                    static_cast<int16_t>(-alpha), enfant));
            }
        } else {
            v = static_cast<int16_t>(-AlphaBeta(m, sousProfondeur, static_cast<int16_t>(-beta),
                                                static_cast<int16_t>(-alpha), enfant));
        }
        // Step 9.4 Take the move back.
        AnnulerCoup(m);
        if (!m.RechercheActive) return 0;  // stopped: nothing more is kept
        // Step 9.5 Beta cut: killer and a lower bound with its move.
        if (v >= beta) {
            m.CoupsTueurs[m.Ply] = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
            StockeHachage(m, profondeur, beta, BorneInferieure, Octet(e.Piece), Octet(e.Arrivee),
                          Octet(e.Promotion));
            return beta;
        }
        // Step 9.6 A better move: the node's line.
        const bool meilleur = v > alpha;
        if (meilleur) {
            alpha = v;
            alphaRelevee = true;
            RemplitLigne(ligne, e, m.Pieces[e.Piece].Emplacement, enfant);
        }
        // Step 9.7 Reports: after every root move, now and then below.
        if (racine) {
            TRapport r = PreparerRapport(m, TGenreRapport::CoupRacine);
            r.Score = v;
            r.NouvelleLigne = meilleur;
            r.NumeroCoup = n - i + 1;
            r.TexteCoup = m.TexteLigne[m.Ply].Vue();
            r.Ligne = &ligne;
            Rapporter(m, r);
        } else if ((m.NbNoeuds & 65535) == 0) {
            Rapporter(m, PreparerRapport(m, TGenreRapport::Periodique));
        }
    }
    // Step 10. Transposition table store: exact when a move raised Alpha, else an
    // upper bound; no move.
    StockeHachage(m, profondeur, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

int16_t Quiescence(TSkarvolin& m, int16_t alpha, int16_t beta) {
    // Step 1. Clock test.
    if (HorlogeArrete(m)) return 0;
    // Step 2. Count the node.
    ++m.NbNoeuds;
    if (m.Ply >= PlyMaximum) return Evaluer(m);  // the per-ply arrays end close by
    // Step 3. Quiescence table probe.
    int16_t v = SondeHachageQ(m, alpha, beta);
    if (v != PasDeCoupure) return v;
    // Step 4. In check: every reply, one ply of the main search; nothing stored.
    if (RoiEnEchec(m, m.Trait)) {
        v = AlphaBeta(m, 1, alpha, beta, *m.LigneQuiescence);
        return m.RechercheActive ? v : 0;
    }
    // Step 5. Stand pat.
    const int16_t e = Evaluer(m);
    if (e >= beta) return beta;
    if (e > alpha) alpha = e;
    // Step 6. Captures and promotions, best first.
    GenererCaptures(m);
    TrieCoupsQ(m);
    bool alphaRelevee = false;
    // Step 7. The captures.
    for (int32_t i = m.ListeCoups[m.Ply].NbCoups; i >= 1; --i) {
        const TEntreeCoup c = m.ListeCoups[m.Ply].Coups[i];
        // Step 7.1 A promotion onto an empty square ends the loop.
        if (m.Pieces[m.Echiquier[c.Arrivee]].Valeur < 200) break;
        // Step 7.2 Make the capture.
        JouerCoup(m, m.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        // Step 7.3 The selective depth.
        if (m.Ply - m.PlyRacine > m.ProfondeurSelective)
            m.ProfondeurSelective = m.Ply - m.PlyRacine;
        // Step 7.4 Null window once Alpha is raised, searched again when it falls inside.
        if (alphaRelevee) {
            v = static_cast<int16_t>(
                -Quiescence(m, static_cast<int16_t>(-alpha - 1), static_cast<int16_t>(-alpha)));
            if (m.RechercheActive && v > alpha && v < beta) {
                v = static_cast<int16_t>(
                    -Quiescence(m, static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha)));
            }
        } else {
            v = static_cast<int16_t>(
                -Quiescence(m, static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha)));
        }
        // Step 7.5 Take the capture back.
        AnnulerCoup(m);
        if (!m.RechercheActive) return 0;  // stopped: nothing more is kept
        // Step 7.6 Beta cut: killer and a lower bound with its move.
        if (v >= beta) {
            m.CoupsTueurs[m.Ply] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            StockeHachageQ(m, beta, BorneInferieure, Octet(c.Piece), Octet(c.Arrivee),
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
    StockeHachageQ(m, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

bool TempsRestant(const TSkarvolin& m) {
    // The tick count wraps; the unsigned difference is the elapsed time all the same.
    return m.Horloge() - m.TopChrono < m.TempsAlloue;
}

bool EstRepetition(const TSkarvolin& m) {
    const int32_t debut = std::max(m.Ply - 2 - m.DemiCoups, 1);
    for (int32_t i = debut; i <= m.Ply - 3; ++i) {
        if (m.HistoriqueCles[i] == m.CleHachage) return true;
    }
    return false;
}
