/*
 * Hands out a node's moves one at a time through a small state machine, putting off generation,
 * exchange checks and quiet scoring until they are needed. PreparerSelecteur resets the state,
 * then each CoupSuivant call resumes at the stored stage and loops until it has a move or reaches
 * the end. The moves stay in the position's own list for its ply and are reordered there by swaps:
 * entries before Suivant are done with, those from Suivant to Dernier are still to come. The
 * position must therefore be back at this node before each call.
 */
#include "search/modern/selecteur.h"

#include <utility>

#include "movegen/generation.h"
#include "movegen/predicats.h"
#include "search/modern/histoires.h"

namespace moderne {

void PreparerSelecteur(TSelecteur& s, const TFilModerne& c, int32_t ply, TCoupCode coupTable,
                       bool calmes) {
    const TPosition& pos = *c.M;
    const TNoeud& n = Noeud(c, ply);
    const TNoeud& p1 = Noeud(c, ply - 1);
    s.Liste = &c.M->ListeCoups[pos.Ply];
    s.Suivant = 1;
    s.FinTactiques = 0;
    s.Etape = TEtape::Table;
    s.Dernier = 0;
    s.Tueur = 0;
    s.Calmes = calmes;
    s.SansCalmes = false;
    s.Table = coupTable;
    s.Refutations[0] = n.Tueurs[0];
    s.Refutations[1] = n.Tueurs[1];
    // With no previous move there is no piece and arrival square to index the counter-move by.
    s.Refutations[2] = p1.Coup != AucunCoup ? c.ContreCoups[p1.IndicePiece][p1.Arrivee] : AucunCoup;
}

inline void Echanger(TListeCoups& liste, int32_t i, int32_t j) {
    if (i != j) std::swap(liste.Coups[i], liste.Coups[j]);
}

// The best-scored entry of i..fin.
inline int32_t Meilleur(const TListeCoups& liste, int32_t i, int32_t fin) {
    // Ties go to the earliest entry; an empty range would return i itself, so callers test the
    // range first.
    int32_t meilleur = i;
    for (int32_t k = i + 1; k <= fin; ++k) {
        if (liste.Coups[k].Score > liste.Coups[meilleur].Score) meilleur = k;
    }
    return meilleur;
}

void SauterCalmes(TSelecteur& s, const TPosition& pos) {
    s.SansCalmes = true;
    // In an earlier stage the flag alone is kept, and CoupSuivant calls back here once the good
    // captures are out.
    if (s.Etape != TEtape::Tueurs && s.Etape != TEtape::Calmes && s.Etape != TEtape::Reste) return;
    TListeCoups& liste = *s.Liste;
    int32_t fin = s.Suivant - 1;
    // Packs the kept entries from Suivant on. With Suivant 5, Dernier 9, a capture at 6 and a
    // check at 8, they end up at 5 and 6 and Dernier becomes 6. If nothing is kept, Dernier falls
    // below Suivant and the next call ends.
    for (int32_t k = s.Suivant; k <= s.Dernier; ++k) {
        TEntreeCoup& e = liste.Coups[k];
        if (EstTactique(e)) {
            Echanger(liste, ++fin, k);
        } else if (DonneEchec(pos, e)) {
            e.Score = 0;  // after the captures that hold, before those that lose
            Echanger(liste, ++fin, k);
        }
    }
    s.Dernier = fin;
    s.Etape = TEtape::Reste;
}

// The next move, its entry brought to the front of what is left; nullptr at the end.
const TEntreeCoup* CoupSuivant(TSelecteur& s, const TFilModerne& c, int32_t ply) {
    const TPosition& pos = *c.M;
    TListeCoups& liste = *s.Liste;
    for (;;) {
        // Read again on each turn, as the generation stage changes the count.
        const int32_t n = liste.NbCoups;
        switch (s.Etape) {
            case TEtape::Table: {
                s.Etape = TEtape::Generation;
                TEntreeCoup& e = s.EntreeTable;
                // The order of the tests matters: CoupLegal fills the entry that EstTactique then
                // reads.
                if (s.Table == AucunCoup ||
                    !CoupLegal(*c.M, DepartCode(s.Table), ArriveeCode(s.Table),
                               PromotionCode(s.Table), e) ||
                    (!s.Calmes && !EstTactique(e))) {
                    // Clearing it also stops the later stages from setting aside or skipping a
                    // move that was never handed out.
                    s.Table = AucunCoup;  // no move here, or none this search tries
                    break;
                }
                e.Score = NoteTable;
                return &e;
            }
            case TEtape::Generation:
                if (s.Calmes)
                    GenererCoups(*c.M);
                else
                    GenererTactiques(*c.M);
                s.Dernier = liste.NbCoups;
                s.Etape = TEtape::Tactiques;
                if (s.Table == AucunCoup) break;
                // The table move, already searched, set aside at the front.
                for (int32_t k = 1; k <= liste.NbCoups; ++k) {
                    const TEntreeCoup& e = liste.Coups[k];
                    if (e.Piece != s.EntreeTable.Piece || e.Arrivee != s.EntreeTable.Arrivee ||
                        e.Promotion != s.EntreeTable.Promotion)
                        continue;
                    Echanger(liste, 1, k);
                    s.Suivant = 2;
                    break;
                }
                break;
            case TEtape::Tactiques: {
                // The tactical moves to the front, scored by what they take.
                int32_t fin = s.Suivant - 1;
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    if (!EstTactique(e)) continue;
                    e.Score = NoteBonnePrise + ValeurPrise(pos, e) * c.P.FacteurVictime -
                              ValeurSee[pos.Pieces[e.Piece].Type] / c.P.DiviseurAttaquant;
                    // The entry sent back to k is a quiet one already passed over, so the scan
                    // misses nothing.
                    Echanger(liste, ++fin, k);
                }
                s.FinTactiques = fin;
                s.Etape = TEtape::Prises;
                break;
            }
            case TEtape::Prises: {
                // Positive scores are not checked yet (a queen promotion that
                // takes nothing is a little under NoteBonnePrise): a checked
                // move that holds is handed out at once.
                if (s.Suivant <= s.FinTactiques) {
                    const int32_t k = Meilleur(liste, s.Suivant, s.FinTactiques);
                    TEntreeCoup& e = liste.Coups[k];
                    if (e.Score > 0) {
                        if (!EchangeAuMoins(pos, pos.Pieces[e.Piece].Emplacement, e.Arrivee,
                                            e.Promotion, 0)) {
                            // The lowered score must not stay positive, or this same move would be
                            // picked and checked again without end.
                            e.Score += NoteMauvaisePrise - NoteBonnePrise;
                            break;
                        }
                        Echanger(liste, s.Suivant, k);
                        return &liste.Coups[s.Suivant++];
                    }
                }
                // Without quiet moves the losing captures are never handed out.
                s.Etape = s.Calmes ? TEtape::Tueurs : TEtape::Fin;
                if (s.SansCalmes) SauterCalmes(s, pos);
                break;
            }
            case TEtape::Tueurs: {
                if (s.Tueur == 3) {
                    s.Etape = TEtape::Calmes;
                    break;
                }
                const int32_t t = s.Tueur++;
                const TCoupCode code = s.Refutations[t];
                // Repeats are passed over: the table move is already out, and a counter-move may
                // equal a killer.
                if (code == AucunCoup || code == s.Table) break;
                if (t > 0 && code == s.Refutations[0]) break;
                if (t > 1 && code == s.Refutations[1]) break;
                // Finding the move in the generated list is what shows that it can be played here.
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    if (EstTactique(e) || CodeDe(pos, e) != code) continue;
                    e.Score = t == 0 ? NoteTueur1 : t == 1 ? NoteTueur2 : NoteContre;
                    Echanger(liste, s.Suivant, k);
                    return &liste.Coups[s.Suivant++];
                }
                break;
            }
            case TEtape::Calmes:
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    // Losing captures keep their lowered score, so the next stage ranks them and
                    // the quiet moves together.
                    if (!EstTactique(e)) e.Score = NoteCalme(c, ply, e);
                }
                s.Etape = TEtape::Reste;
                break;
            case TEtape::Reste:
                if (s.Suivant > s.Dernier) {
                    s.Etape = TEtape::Fin;
                    break;
                }
                // Picks one move per call instead of sorting, so a cutoff saves the rest of the
                // work.
                Echanger(liste, s.Suivant, Meilleur(liste, s.Suivant, s.Dernier));
                return &liste.Coups[s.Suivant++];
            case TEtape::Fin:
                return nullptr;
        }
    }
}

}  // namespace moderne
