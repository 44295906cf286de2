#include "movegen/generation.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "position/attaques.h"
#include "position/bitboards.h"
#include "position/coups.h"

namespace {

// The ply and side a generator started with, and what its legality test reads:
// every candidate appends to that ply's list and is tested for that side's king.
struct TContexte {
    TPosition& Pos;
    int32_t Ply;
    int32_t Side;
    int32_t Premier, Dernier;  // own piece numbers
    const TBitboards& B;       // the position's bitboards
    int32_t CaseRoi;           // the own king's square
    uint64_t Occupees;         // every occupied square
    uint64_t Ennemis;          // the other side's squares
    bool EnEchec;              // whether the own king is attacked now
    uint64_t Clouees;          // own pieces alone between the king and an enemy slider
    uint64_t Cibles;           // the other side's knights, bishops, rooks and queens
    uint64_t Interdites;       // own squares and the kings': never a target

    bool Ami(int32_t n) const { return n >= Premier && n <= Dernier; }
    bool Ennemi(int32_t n) const { return n != 0 && !Ami(n); }
};

inline void AjouterCoup(TPosition& pos, int32_t ply, int32_t piece, bool prise, int32_t promotion,
                        int32_t arrivee) {
    TListeCoups& liste = pos.ListeCoups[ply];
    TEntreeCoup& e = liste.Coups[++liste.NbCoups];
    e.Piece = piece;
    e.Arrivee = arrivee;
    e.Prise = prise ? 1 : 0;
    e.Promotion = promotion;
}

inline void AjouterCapture(TPosition& pos, int32_t ply, int32_t piece, int32_t promotion,
                           int32_t arrivee) {
    TListeCoups& liste = pos.ListeCoups[ply];
    TEntreeCoup& e = liste.Coups[++liste.NbCoups];
    e.Piece = piece;
    e.Arrivee = arrivee;
    e.Promotion = promotion;
}

// Whether the move from de to vers leaves the own king unattacked, as making
// it and testing the king would tell (en passant and castling excepted, which
// are made and tested). Out of check, a piece that shields no slider line
// cannot uncover the king: only its own moves and the king's need the test.
inline bool Legal(const TContexte& c, int32_t de, int32_t vers, bool roi) {
    if (!roi && !c.EnEchec && (c.Clouees & Bit(de)) == 0) return true;
    const uint64_t occupees = (c.Occupees & ~Bit(de)) | Bit(vers);
    return !CaseAttaquee(c.B, roi ? vers : c.CaseRoi, c.Side, occupees, c.Ennemis & ~Bit(vers));
}

inline void Essayer(TContexte& c, int32_t piece, int32_t de, int32_t vers, int32_t promotion,
                    bool prise, bool roi = false) {
    if (Legal(c, de, vers, roi)) AjouterCoup(c.Pos, c.Ply, piece, prise, promotion, vers);
}

// Make, test the mover's king, take back: for en passant, where two pawns leave
// the rank of the move.
inline void EssayerEnJouant(TContexte& c, int32_t piece, int32_t de, int32_t vers) {
    JouerCoup(c.Pos, de, vers, AucunePromotion);
    if (!RoiEnEchec(c.Pos, c.Side)) AjouterCoup(c.Pos, c.Ply, piece, true, AucunePromotion, vers);
    AnnulerCoup(c.Pos);
}

inline void EssayerCapture(TContexte& c, int32_t piece, int32_t de, int32_t vers, int32_t promotion,
                           bool roi = false) {
    if (!Legal(c, de, vers, roi)) return;
    AjouterCapture(c.Pos, c.Ply, piece, promotion, vers);
}

inline bool EstRoi(int32_t n) {
    return n == RoiBlanc || n == RoiNoir;
}

// The moves of a slider in direction D, nearest first: every empty square,
// then the first occupied one when it holds an enemy piece other than the king.
template <int32_t D>
inline void GenererRayon(TContexte& c, int32_t piece, int32_t s) {
    uint64_t cibles = AttaquesRayon(s, D, c.Occupees) & ~c.Interdites;
    while (cibles != 0) {
        const int32_t t = Croissante(D) ? PremiereCase(cibles) : DerniereCase(cibles);
        cibles ^= Bit(t);
        Essayer(c, piece, s, t, AucunePromotion, (c.Ennemis & Bit(t)) != 0);
    }
}

// The directions of a list, in its order.
template <const auto& Directions, size_t... I>
inline void GenererRayons(TContexte& c, int32_t piece, int32_t s, std::index_sequence<I...>) {
    (GenererRayon<Directions[I]>(c, piece, s), ...);
}
template <const auto& Directions>
inline void GenererRayons(TContexte& c, int32_t piece, int32_t s) {
    GenererRayons<Directions>(c, piece, s, std::make_index_sequence<std::size(Directions)>{});
}

void GenererCavalier(TContexte& c, int32_t piece, int32_t s) {
    const TRayon& sauts = c.Pos.Rayons[s][9];
    for (int32_t i = 1; i <= sauts.Nombre; ++i) {
        const int32_t t = sauts.Cases[i];
        const int32_t n = c.Pos.Echiquier[t];
        if (c.Ami(n) || EstRoi(n)) continue;
        Essayer(c, piece, s, t, AucunePromotion, n != 0);
    }
}

inline bool DerniereRangee(int32_t side, int32_t t) {
    return side == Blanc ? t > 56 : t < 9;
}

void EssayerPromotions(TContexte& c, int32_t piece, int32_t s, int32_t t, bool prise) {
    for (int32_t k = Cavalier; k <= Dame; ++k) Essayer(c, piece, s, t, k, prise);
}

void GenererPion(TContexte& c, int32_t piece, int32_t s) {
    TPosition& pos = c.Pos;
    const int32_t f = c.Side == Blanc ? 8 : -8;

    // Push and double step.
    const int32_t t = s + f;
    if (pos.Echiquier[t] == 0) {
        if (DerniereRangee(c.Side, t))
            EssayerPromotions(c, piece, s, t, false);
        else
            Essayer(c, piece, s, t, AucunePromotion, false);
        const int32_t rangeeDepart = c.Side == Blanc ? 2 : 7;
        if (RangeeCase(s) == rangeeDepart && pos.Echiquier[s + 2 * f] == 0)
            Essayer(c, piece, s, s + 2 * f, AucunePromotion, false);
    }

    // Captures toward the lower, then the higher file.
    const auto capture = [&](int32_t cible) {
        const int32_t n = pos.Echiquier[cible];
        if (!c.Ennemi(n) || EstRoi(n)) return;
        if (DerniereRangee(c.Side, cible))
            EssayerPromotions(c, piece, s, cible, true);
        else
            Essayer(c, piece, s, cible, AucunePromotion, true);
    };
    if (ColonneCase(s) > 1) capture(s + f - 1);
    if (ColonneCase(s) < 8) capture(s + f + 1);

    // En passant onto the square the opponent's double step passed over.
    const int32_t e = pos.PriseEnPassant;
    if (e != -1) {
        bool depuis = false;
        if (c.Side == Blanc)
            depuis = (ColonneCase(e) > 1 && s == e - 9) || (ColonneCase(e) < 8 && s == e - 7);
        else
            depuis = (ColonneCase(e) > 1 && s == e + 7) || (ColonneCase(e) < 8 && s == e + 9);
        if (depuis) EssayerEnJouant(c, piece, s, e);
    }
}

// Chess960 castling, king side first: king and rook end on g and f (c and d);
// every square from either's start to its end is empty but for these two; no
// square the king passes or lands on is attacked. The rook is taken off the
// board for the test (a slider may look through its old square), and the king
// too (it does not shield the squares beyond it).
// Kept out of line: standard chess never comes here.
[[gnu::cold, gnu::noinline]] void GenererRoquesSurTour(TContexte& c, int32_t roi, int32_t de) {
    TPosition& pos = c.Pos;
    const bool blanc = c.Side == Blanc;
    const int32_t premiere = blanc ? 0 : 56;
    const auto roquer = [&](int32_t droit, int32_t tour, int32_t roiVers, int32_t tourVers) {
        if (droit == -1) return;
        const int32_t tourDe = pos.Pieces[tour].Emplacement;
        const int32_t bas = std::min({de, tourDe, roiVers, tourVers});
        const int32_t haut = std::max({de, tourDe, roiVers, tourVers});
        const uint64_t lui = Bit(de) | Bit(tourDe);
        const uint64_t etendue = Masques.Entre[bas][haut] | Bit(bas) | Bit(haut);
        if ((c.Occupees & etendue & ~lui) != 0) return;
        const uint64_t occupees = c.Occupees & ~lui;
        const int32_t pas = roiVers > de ? 1 : -1;
        for (int32_t k = de + pas; k != roiVers + pas; k += pas)
            if (CaseAttaquee(c.B, k, c.Side, occupees, c.Ennemis)) return;
        if (roiVers == de) {
            // The king stays: only the rook's leaving could uncover it.
            if (CaseAttaquee(c.B, de, c.Side, (occupees | Bit(de) | Bit(tourVers)), c.Ennemis))
                return;
        }
        AjouterCoup(pos, c.Ply, roi, false, AucunePromotion, tourDe);
    };
    roquer(blanc ? pos.RoquePetitBlanc : pos.RoquePetitNoir, blanc ? 14 : 30, premiere + 7,
           premiere + 6);
    roquer(blanc ? pos.RoqueGrandBlanc : pos.RoqueGrandNoir, blanc ? 13 : 29, premiere + 3,
           premiere + 4);
}

void GenererRoi(TContexte& c, int32_t piece, int32_t s) {
    TPosition& pos = c.Pos;
    const int32_t autreRoi = piece == RoiBlanc ? RoiNoir : RoiBlanc;
    for (int32_t d = 1; d <= 8; ++d) {
        const TRayon& rayon = pos.Rayons[s][d];
        if (rayon.Nombre == 0) continue;
        const int32_t t = rayon.Cases[1];
        const int32_t n = pos.Echiquier[t];
        if (c.Ami(n) || n == autreRoi) continue;
        Essayer(c, piece, s, t, AucunePromotion, n != 0, true);
    }

    // Castling: never out of check; the king steps square by square, tested at each.
    if (c.EnEchec) return;
    if (pos.RoqueSurTour != 0) {
        GenererRoquesSurTour(c, piece, s);
        return;
    }
    const bool blanc = c.Side == Blanc;
    const int32_t e1 = blanc ? 5 : 61;
    const auto roquer = [&](int32_t pas) {
        JouerCoup(pos, e1, e1 + pas, AucunePromotion);
        if (!RoiEnEchec(pos, c.Side)) {
            JouerCoup(pos, e1 + pas, e1 + 2 * pas, AucunePromotion);
            if (!RoiEnEchec(pos, c.Side))
                AjouterCoup(pos, c.Ply, piece, false, AucunePromotion, e1 + 2 * pas);
            AnnulerCoup(pos);
        }
        AnnulerCoup(pos);
    };
    // King side.
    if ((blanc ? pos.RoquePetitBlanc : pos.RoquePetitNoir) != -1 && pos.Echiquier[e1 + 1] == 0 &&
        pos.Echiquier[e1 + 2] == 0)
        roquer(1);
    // Queen side: b1 (b8) must be empty but may be attacked.
    if ((blanc ? pos.RoqueGrandBlanc : pos.RoqueGrandNoir) != -1 && pos.Echiquier[e1 - 1] == 0 &&
        pos.Echiquier[e1 - 2] == 0 && pos.Echiquier[e1 - 3] == 0)
        roquer(-1);
}

// ---- Captures of the quiescence search ----

// The first piece met in direction D, taken when it is an enemy worth more than a pawn.
template <int32_t D>
inline void CaptureRayon(TContexte& c, int32_t piece, int32_t s) {
    const uint64_t rayon = Masques.Rayon[s][D];
    if ((rayon & c.Cibles) == 0) return;  // nothing to take on the whole ray
    const uint64_t bloqueurs = rayon & c.Occupees;
    const int32_t t = Croissante(D) ? PremiereCase(bloqueurs) : DerniereCase(bloqueurs);
    const int32_t n = c.Pos.Echiquier[t];
    if (c.Ennemi(n) && c.Pos.Pieces[n].Valeur > 100)
        EssayerCapture(c, piece, s, t, AucunePromotion);
}

template <const auto& Directions, size_t... I>
inline void CapturesRayons(TContexte& c, int32_t piece, int32_t s, std::index_sequence<I...>) {
    (CaptureRayon<Directions[I]>(c, piece, s), ...);
}
template <const auto& Directions>
inline void CapturesRayons(TContexte& c, int32_t piece, int32_t s) {
    CapturesRayons<Directions>(c, piece, s, std::make_index_sequence<std::size(Directions)>{});
}

// A knight's or the king's capture on one square: only of pieces worth more than 200.
inline void CaptureSaut(TContexte& c, int32_t piece, int32_t s, int32_t t, bool roi) {
    const int32_t n = c.Pos.Echiquier[t];
    if (c.Ennemi(n) && c.Pos.Pieces[n].Valeur > 200)
        EssayerCapture(c, piece, s, t, AucunePromotion, roi);
}

void CapturesPion(TContexte& c, int32_t piece, int32_t s) {
    TPosition& pos = c.Pos;
    const int32_t f = c.Side == Blanc ? 8 : -8;
    const int32_t t = s + f;
    // Neither a push to the last rank nor anything to take: no move. A pawn's
    // two capture squares are those from which an enemy pawn would attack it.
    if (!DerniereRangee(c.Side, t) && (Masques.PionAttaque[c.Side][s] & c.Cibles) == 0) return;
    // Promotion pushes only.
    if (pos.Echiquier[t] == 0 && DerniereRangee(c.Side, t))
        for (int32_t k = Cavalier; k <= Dame; ++k) EssayerCapture(c, piece, s, t, k);
    // Captures toward the lower, then the higher file.
    const auto capture = [&](int32_t cible) {
        const int32_t n = pos.Echiquier[cible];
        if (!c.Ennemi(n) || pos.Pieces[n].Valeur <= 100) return;
        if (DerniereRangee(c.Side, cible))
            for (int32_t k = Cavalier; k <= Dame; ++k) EssayerCapture(c, piece, s, cible, k);
        else
            EssayerCapture(c, piece, s, cible, AucunePromotion);
    };
    if (ColonneCase(s) > 1) capture(t - 1);
    if (ColonneCase(s) < 8) capture(t + 1);
}

// ---- Every capture and the queen promotions ----
// In the full list's order, so that a search sees the same moves in the same order.

// The first piece met in direction D, taken when it is an enemy other than the king.
template <int32_t D>
inline void TactiqueRayon(TContexte& c, int32_t piece, int32_t s, uint64_t prenables) {
    const uint64_t bloqueurs = Masques.Rayon[s][D] & c.Occupees;
    if (bloqueurs == 0) return;
    const int32_t t = Croissante(D) ? PremiereCase(bloqueurs) : DerniereCase(bloqueurs);
    if ((prenables & Bit(t)) != 0) Essayer(c, piece, s, t, AucunePromotion, true);
}

template <const auto& Directions, size_t... I>
inline void TactiquesRayons(TContexte& c, int32_t piece, int32_t s, uint64_t prenables,
                            std::index_sequence<I...>) {
    (TactiqueRayon<Directions[I]>(c, piece, s, prenables), ...);
}
template <const auto& Directions>
inline void TactiquesRayons(TContexte& c, int32_t piece, int32_t s, uint64_t prenables) {
    TactiquesRayons<Directions>(c, piece, s, prenables,
                                std::make_index_sequence<std::size(Directions)>{});
}

// A knight's or the king's captures, its squares in the full list's order.
inline void TactiquesSauts(TContexte& c, int32_t piece, int32_t s, uint64_t prenables,
                           const TRayon* rayons, int32_t premier, int32_t dernier, bool roi) {
    for (int32_t d = premier; d <= dernier; ++d) {
        const TRayon& r = rayons[d];
        const int32_t n = roi ? (r.Nombre != 0 ? 1 : 0) : r.Nombre;
        for (int32_t i = 1; i <= n; ++i) {
            if ((prenables & Bit(r.Cases[i])) != 0)
                Essayer(c, piece, s, r.Cases[i], AucunePromotion, true, roi);
        }
    }
}

void TactiquesPion(TContexte& c, int32_t piece, int32_t s) {
    TPosition& pos = c.Pos;
    const int32_t t = c.Side == Blanc ? s + 8 : s - 8;
    const bool promotion = DerniereRangee(c.Side, t);
    if (promotion && pos.Echiquier[t] == 0) Essayer(c, piece, s, t, Dame, false);
    for (uint64_t prises = Masques.PionAttaque[c.Side][s] & c.Ennemis & ~c.Interdites; prises != 0;
         prises &= prises - 1) {
        const int32_t cible = PremiereCase(prises);
        if (promotion)
            EssayerPromotions(c, piece, s, cible, true);
        else
            Essayer(c, piece, s, cible, AucunePromotion, true);
    }
    const int32_t e = pos.PriseEnPassant;
    if (e != -1 && (Masques.PionAttaque[c.Side][s] & Bit(e)) != 0) EssayerEnJouant(c, piece, s, e);
}

TContexte Contexte(TPosition& pos) {
    const bool blanc = pos.Trait == Blanc;
    const int32_t side = pos.Trait;
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t k = pos.Pieces[blanc ? RoiBlanc : RoiNoir].Emplacement;
    const uint64_t occupees = Occupees(b);
    const uint64_t ennemis = b.Camp[3 - side];
    // Own pieces alone between the king and an enemy slider on its line.
    uint64_t clouees = 0;
    const uint64_t tireurs = (Masques.Diagonales[k] & (b.Types[Fou] | b.Types[Dame]) & ennemis) |
                             (Masques.Orthogonales[k] & (b.Types[Tour] | b.Types[Dame]) & ennemis);
    for (uint64_t t = tireurs; t != 0; t &= t - 1) {
        const uint64_t entre = Masques.Entre[k][PremiereCase(t)] & occupees;
        if (entre != 0 && (entre & (entre - 1)) == 0) clouees |= entre & b.Camp[side];
    }
    const bool echec = CaseAttaquee(b, k, side, occupees, ennemis);
    const uint64_t cibles =
        ennemis & (b.Types[Cavalier] | b.Types[Fou] | b.Types[Tour] | b.Types[Dame]);
    const uint64_t interdites = b.Camp[side] | b.Types[Roi];
    return TContexte{pos,      pos.Ply, side,  blanc ? 1 : 17, blanc ? 16 : 32, b,         k,
                     occupees, ennemis, echec, clouees,        cibles,          interdites};
}

}  // namespace

void GenererCoups(TPosition& pos) {
    TContexte c = Contexte(pos);
    // An empty list, then own pieces in increasing number, each by its current type.
    pos.ListeCoups[c.Ply].NbCoups = 0;
    for (int32_t piece = c.Premier; piece <= c.Dernier; ++piece) {
        const int32_t s = pos.Pieces[piece].Emplacement;
        if (s == -1) continue;
        switch (pos.Pieces[piece].Type) {
            case Pion:
                GenererPion(c, piece, s);
                break;
            case Cavalier:
                GenererCavalier(c, piece, s);
                break;
            case Fou:
                GenererRayons<DirectionsFou>(c, piece, s);
                break;
            case Tour:
                GenererRayons<DirectionsTour>(c, piece, s);
                break;
            case Dame:
                GenererRayons<DirectionsDame>(c, piece, s);
                break;
            case Roi:
                GenererRoi(c, piece, s);
                break;
            default:
                break;
        }
    }
}

void GenererCaptures(TPosition& pos) {
    TContexte c = Contexte(pos);
    // Whether any own pawn has a move here: one on the rank before the last, or
    // a piece worth taking on a square the pawns attack (all pawns at once).
    constexpr uint64_t ColonneA = 0x0101010101010101u, ColonneH = ColonneA << 7;
    const uint64_t pions = c.B.Types[Pion] & c.B.Camp[c.Side];
    const uint64_t attaques = c.Side == Blanc
                                  ? ((pions & ~ColonneA) << 7) | ((pions & ~ColonneH) << 9)
                                  : ((pions & ~ColonneA) >> 9) | ((pions & ~ColonneH) >> 7);
    const uint64_t avantDerniere = c.Side == Blanc ? uint64_t{0xFF} << 48 : uint64_t{0xFF} << 8;
    const bool pionsActifs = (attaques & c.Cibles) != 0 || (pions & avantDerniere) != 0;
    // An empty list, then own pieces in increasing number.
    pos.ListeCoups[c.Ply].NbCoups = 0;
    for (int32_t piece = c.Premier; piece <= c.Dernier; ++piece) {
        const int32_t s = pos.Pieces[piece].Emplacement;
        if (s == -1) continue;
        switch (pos.Pieces[piece].Type) {
            case Pion:
                if (pionsActifs) CapturesPion(c, piece, s);
                break;
            case Cavalier: {
                // Knights take only pieces worth more than 200.
                if ((Masques.Cavalier[s] & c.Cibles) == 0) break;
                const TRayon& sauts = pos.Rayons[s][9];
                for (int32_t i = 1; i <= sauts.Nombre; ++i)
                    CaptureSaut(c, piece, s, sauts.Cases[i], false);
                break;
            }
            case Fou:
                if ((Masques.Diagonales[s] & c.Cibles) == 0) break;
                CapturesRayons<DirectionsFou>(c, piece, s);
                break;
            case Tour:
                if ((Masques.Orthogonales[s] & c.Cibles) == 0) break;
                CapturesRayons<DirectionsTour>(c, piece, s);
                break;
            case Dame:
                if (((Masques.Diagonales[s] | Masques.Orthogonales[s]) & c.Cibles) == 0) break;
                CapturesRayons<DirectionsDame>(c, piece, s);
                break;
            case Roi:
                // The king takes what stands next to it and is worth more than 200.
                if ((Masques.Roi[s] & c.Cibles) == 0) break;
                for (int32_t d = 1; d <= 8; ++d)
                    if (pos.Rayons[s][d].Nombre != 0)
                        CaptureSaut(c, piece, s, pos.Rayons[s][d].Cases[1], true);
                break;
            default:
                break;
        }
    }
}

void GenererTactiques(TPosition& pos) {
    TContexte c = Contexte(pos);
    const uint64_t prenables = c.Ennemis & ~c.Interdites;
    pos.ListeCoups[c.Ply].NbCoups = 0;
    for (int32_t piece = c.Premier; piece <= c.Dernier; ++piece) {
        const int32_t s = pos.Pieces[piece].Emplacement;
        if (s == -1) continue;
        switch (pos.Pieces[piece].Type) {
            case Pion:
                TactiquesPion(c, piece, s);
                break;
            case Cavalier:
                if ((Masques.Cavalier[s] & prenables) != 0)
                    TactiquesSauts(c, piece, s, prenables, pos.Rayons[s], 9, 9, false);
                break;
            case Fou:
                if ((AttaquesFou(s, c.Occupees) & prenables) != 0)
                    TactiquesRayons<DirectionsFou>(c, piece, s, prenables);
                break;
            case Tour:
                if ((AttaquesTour(s, c.Occupees) & prenables) != 0)
                    TactiquesRayons<DirectionsTour>(c, piece, s, prenables);
                break;
            case Dame:
                if (((AttaquesFou(s, c.Occupees) | AttaquesTour(s, c.Occupees)) & prenables) != 0)
                    TactiquesRayons<DirectionsDame>(c, piece, s, prenables);
                break;
            case Roi:
                if ((Masques.Roi[s] & prenables) != 0)
                    TactiquesSauts(c, piece, s, prenables, pos.Rayons[s], 1, 8, true);
                break;
            default:
                break;
        }
    }
}

bool CoupLegal(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion, TEntreeCoup& e) {
    if (depart < 1 || depart > 64 || arrivee < 1 || arrivee > 64 || depart == arrivee) return false;
    const int32_t side = pos.Trait;
    const TBitboards& b = pos.Bitboards[pos.Ply];
    if ((b.Camp[side] & Bit(depart)) == 0) return false;
    const int32_t piece = pos.Echiquier[depart];
    const int32_t type = pos.Pieces[piece].Type;
    const uint64_t occupees = Occupees(b);
    const uint64_t ennemis = b.Camp[3 - side];
    const uint64_t cible = Bit(arrivee);
    const bool prise = (ennemis & cible) != 0;
    if (promotion != AucunePromotion && (type != Pion || promotion < Cavalier || promotion > Dame))
        return false;
    // Castling and en passant, rare here, are looked up in the full list.
    bool special = false;
    switch (type) {
        case Pion: {
            if (DerniereRangee(side, arrivee) != (promotion != AucunePromotion)) return false;
            const int32_t f = side == Blanc ? 8 : -8;
            if (arrivee == depart + f) {
                if (occupees & cible) return false;
            } else if (arrivee == depart + 2 * f) {
                if (RangeeCase(depart) != (side == Blanc ? 2 : 7) ||
                    (occupees & (cible | Bit(depart + f))) != 0)
                    return false;
            } else if ((Masques.PionAttaque[side][depart] & cible) != 0) {
                if (!prise) {
                    if (arrivee != pos.PriseEnPassant) return false;
                    special = true;
                }
            } else {
                return false;
            }
            break;
        }
        case Cavalier:
            if ((Masques.Cavalier[depart] & cible) == 0) return false;
            break;
        case Fou:
            if ((AttaquesFou(depart, occupees) & cible) == 0) return false;
            break;
        case Tour:
            if ((AttaquesTour(depart, occupees) & cible) == 0) return false;
            break;
        case Dame:
            if (((AttaquesFou(depart, occupees) | AttaquesTour(depart, occupees)) & cible) == 0)
                return false;
            break;
        case Roi:
            if (pos.RoqueSurTour != 0 && (b.Camp[side] & cible) != 0) {
                special = true;  // onto its own rook: Chess960 castling
                break;
            }
            if ((Masques.Roi[depart] & cible) != 0) break;
            if (std::abs(arrivee - depart) != 2 || RangeeCase(arrivee) != RangeeCase(depart))
                return false;
            special = true;
            break;
        default:
            return false;
    }
    if (special) {
        GenererCoups(pos);
        const TListeCoups& liste = pos.ListeCoups[pos.Ply];
        for (int32_t i = 1; i <= liste.NbCoups; ++i) {
            const TEntreeCoup& x = liste.Coups[i];
            if (x.Piece == piece && x.Arrivee == arrivee && x.Promotion == promotion) {
                e = x;
                return true;
            }
        }
        return false;
    }
    // Never onto an own piece or a king; then the own king not attacked after it.
    if (((b.Camp[side] | b.Types[Roi]) & cible) != 0) return false;
    const uint64_t apres = (occupees & ~Bit(depart)) | cible;
    const int32_t roi =
        type == Roi ? arrivee : pos.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    if (CaseAttaquee(b, roi, side, apres, ennemis & ~cible)) return false;
    e.Piece = piece;
    e.Arrivee = arrivee;
    e.Prise = prise ? 1 : 0;
    e.Promotion = promotion;
    return true;
}
