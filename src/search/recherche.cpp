#include "search/recherche.h"

#include <algorithm>
#include <cstring>

#include "movegen/attaques.h"
#include "movegen/evaluation.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "search/ordre.h"
#include "search/rapports.h"
#include "search/tables_hachage.h"

namespace {

inline constexpr int32_t Mat = 15000;
inline constexpr int16_t ScoreRepetition = -25;
inline constexpr int16_t FenetreMin = -32767;
inline constexpr int16_t FenetreMax = 32767;

// The clock test of both searches, made when the node count is a multiple of
// 2048 before the node is counted. The first iteration is never stopped: it
// always completes, so every search has a move to play.
inline bool HorlogeArrete(TSkarvolin& m) {
    if ((m.NbNoeuds & 2047) != 0 || m.ProfondeurIteration <= 1 || TempsRestant(m)) return false;
    m.RechercheActive = false;
    return true;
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
    // 1. Clock test.
    if (HorlogeArrete(m)) return 0;
    // 2. Count the node.
    ++m.NbNoeuds;
    if (m.Ply >= PlyMaximum) return Evaluer(m);  // the per-ply arrays end close by
    // 3. Probe, at the root too, for the sake of CoupHachage.
    int16_t v = SondeHachage(m, profondeur, alpha, beta);
    // 4. Below the root: a table cut, or a repetition.
    const bool racine = m.Ply == m.PlyRacine;
    if (!racine) {
        if (v != PasDeCoupure) return v;
        if (EstRepetition(m)) return ScoreRepetition;
    }
    // 6. Depth 0: the quiescence search with the full window, stored as exact.
    if (profondeur == 0) {
        v = Quiescence(m, FenetreMin, FenetreMax);
        if (!m.RechercheActive) return 0;
        StockeHachage(m, 0, v, BorneExacte, -1, -1, -1);
        return v;
    }
    // 5. The child line, emptied once for the whole node.
    TLigne enfant;
    enfant.Longueur = 0;
    bool alphaRelevee = false;
    // 7. The legal moves.
    GenererCoups(m);
    const int32_t n = m.ListeCoups[m.Ply].NbCoups;
    // 8. Mate or stalemate, not stored.
    if (n == 0)
        return RoiEnEchec(m, m.Trait) ? static_cast<int16_t>(-(Mat - (m.Ply - m.PlyRacine))) : 0;
    // 9. Best first.
    TrieCoups(m);
    const int16_t sousProfondeur = static_cast<int16_t>(profondeur - 1);
    for (int32_t i = n; i >= 1; --i) {
        const TEntreeCoup e = m.ListeCoups[m.Ply].Coups[i];
        const int32_t depart = m.Pieces[e.Piece].Emplacement;
        // 9.1
        EcritTexteCoup(m, depart, e.Arrivee, e.Promotion);
        // 9.2
        JouerCoup(m, depart, e.Arrivee, e.Promotion);
        // 9.3 Null window once a move has raised Alpha, searched again when it falls inside.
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
        // 9.4
        AnnulerCoup(m);
        if (!m.RechercheActive) return 0;  // stopped by the clock: nothing more is kept
        // 9.5 Beta cut: killer and a lower bound with its move.
        if (v >= beta) {
            m.CoupsTueurs[m.Ply] = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
            StockeHachage(m, profondeur, beta, BorneInferieure, Octet(e.Piece), Octet(e.Arrivee),
                          Octet(e.Promotion));
            return beta;
        }
        // 9.6 A better move: the node's line.
        if (v > alpha) {
            alpha = v;
            alphaRelevee = true;
            RemplitLigne(ligne, e, m.Pieces[e.Piece].Emplacement, enfant);
        }
        // 9.7 Reports.
        if (racine) {
            EcritRapport(m, RapportRacine(m, ligne, v, n - i + 1, m.TexteLigne[m.Ply].Vue()).Vue());
        } else if ((m.NbNoeuds & 65535) == 0) {
            EcritRapport(m, RapportPeriodique(m).Vue());
        }
    }
    // 10. Exact when a move raised Alpha, else an upper bound; no move.
    StockeHachage(m, profondeur, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

int16_t Quiescence(TSkarvolin& m, int16_t alpha, int16_t beta) {
    // 1. Clock test.
    if (HorlogeArrete(m)) return 0;
    // 2. Count the node.
    ++m.NbNoeuds;
    if (m.Ply >= PlyMaximum) return Evaluer(m);  // the per-ply arrays end close by
    // 3. Probe.
    int16_t v = SondeHachageQ(m, alpha, beta);
    if (v != PasDeCoupure) return v;
    // 4. In check: every reply, one ply of the main search; nothing stored.
    if (RoiEnEchec(m, m.Trait)) {
        v = AlphaBeta(m, 1, alpha, beta, *m.LigneQuiescence);
        return m.RechercheActive ? v : 0;
    }
    // 5. Stand pat.
    const int16_t e = Evaluer(m);
    if (e >= beta) return beta;
    if (e > alpha) alpha = e;
    // 6. Captures and promotions, best first.
    GenererCaptures(m);
    TrieCoupsQ(m);
    bool alphaRelevee = false;
    // 7.
    for (int32_t i = m.ListeCoups[m.Ply].NbCoups; i >= 1; --i) {
        const TEntreeCoup c = m.ListeCoups[m.Ply].Coups[i];
        // 7.1 A promotion onto an empty square ends the loop.
        if (m.Pieces[m.Echiquier[c.Arrivee]].Valeur < 200) break;
        // 7.2
        JouerCoup(m, m.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        // 7.3
        if (m.Ply - m.PlyRacine > m.ProfondeurSelective)
            m.ProfondeurSelective = m.Ply - m.PlyRacine;
        // 7.4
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
        // 7.5
        AnnulerCoup(m);
        if (!m.RechercheActive) return 0;  // stopped by the clock: nothing more is kept
        // 7.6
        if (v >= beta) {
            m.CoupsTueurs[m.Ply] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            StockeHachageQ(m, beta, BorneInferieure, Octet(c.Piece), Octet(c.Arrivee),
                           Octet(c.Promotion));
            return beta;
        }
        // 7.7
        if (v > alpha) {
            alpha = v;
            alphaRelevee = true;
        }
    }
    // 8.
    StockeHachageQ(m, alpha, alphaRelevee ? BorneExacte : BorneSuperieure, -1, -1, -1);
    return alpha;
}

bool TempsRestant(const TSkarvolin& m) {
    // The tick count wraps; the unsigned difference is the elapsed time all the same.
    return PlateformeTicks() - m.TopChrono < m.TempsAlloue;
}

bool EstRepetition(const TSkarvolin& m) {
    const int32_t debut = std::max(m.Ply - 2 - m.DemiCoups, 1);
    for (int32_t i = debut; i <= m.Ply - 3; ++i) {
        if (m.HistoriqueCles[i] == m.CleHachage) return true;
    }
    return false;
}
