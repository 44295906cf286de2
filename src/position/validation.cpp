#include "position/validation.h"

#include <cstdlib>

#include "position/attaques.h"
#include "position/bitboards.h"
#include "position/coups.h"
#include "position/notation.h"

namespace {

// A rule's message followed by the two squares of the move.
std::string AvecCases(const TPosition& pos, const char* message, int32_t depart, int32_t arrivee) {
    std::string texte(message);
    texte += CaseVersTexte(pos, depart).Vue();
    texte += CaseVersTexte(pos, arrivee).Vue();
    return texte;
}

// The direction of a sliding move: the one of the list that reaches the target, or 0
// (a square lies on one ray at most, so the order of the list does not matter).
template <size_t N>
int32_t Direction(const TPosition& pos, const int32_t (&liste)[N], int32_t depart,
                  int32_t arrivee) {
    for (int32_t d : liste)
        if (pos.Rayons[depart][d].Atteint[arrivee] == 1) return d;
    return 0;
}

bool CheminBloque(const TPosition& pos, int32_t depart, int32_t d, int32_t arrivee) {
    const TRayon& rayon = pos.Rayons[depart][d];
    for (int32_t i = 1; i <= rayon.Nombre && rayon.Cases[i] != arrivee; ++i)
        if (pos.Echiquier[rayon.Cases[i]] != 0) return true;
    return false;
}

// Whether the king of side would be attacked standing on square c instead of depart.
bool EchecSur(TPosition& pos, int32_t roi, int32_t side, int32_t depart, int32_t c) {
    return EchecApres(pos, side, roi, depart, c, AucuneCase);
}

// The castling rows, in order; the empty text when the request may go on.
std::string VerifierRoque(TPosition& pos, int32_t roi, int32_t depart, int32_t arrivee) {
    const bool petit = Colonne(arrivee) > Colonne(depart);
    const int32_t side = roi == RoiBlanc ? Blanc : Noir;
    const int32_t droit = roi == RoiBlanc ? (petit ? pos.RoquePetitBlanc : pos.RoqueGrandBlanc)
                                          : (petit ? pos.RoquePetitNoir : pos.RoqueGrandNoir);
    // Castling right still held.
    if (droit == -1)
        return petit ? "Erreur : Petit Roque impossible 1" : "Erreur : Grand Roque impossible 1";
    // Squares between king and rook empty.
    const bool occupe = petit ? pos.Echiquier[depart + 1] != 0 || pos.Echiquier[depart + 2] != 0
                              : pos.Echiquier[depart - 1] != 0 || pos.Echiquier[depart - 2] != 0 ||
                                    pos.Echiquier[depart - 3] != 0;
    if (occupe)
        return petit ? "Erreur : Petit Roque impossible 2" : "Erreur : Grand Roque impossible 2";
    // King not in check.
    if (RoiEnEchec(pos, side))
        return petit ? "Erreur : un roi en echec ne peut pas roquer"
                     : "Erreur : un roi en echec ne peut pas roquer 2";
    // King not attacked on the square it crosses.
    if (EchecSur(pos, roi, side, depart, petit ? depart + 1 : depart - 1))
        return petit ? "Erreur : le roi serait en echec lors de son roque"
                     : "Erreur : le roi serait en echec lors de son roque 2";
    // King not attacked on the square it reaches.
    if (EchecSur(pos, roi, side, depart, arrivee))
        return petit ? "Erreur : le roi serait en echec a son arrivee"
                     : "Erreur : le roi serait en echec a son arrivee 2";
    return {};
}

// The rules of the moving piece's kind; the empty text when they all pass.
std::string VerifierPiece(TPosition& pos, int32_t piece, int32_t type, bool prise, int32_t depart,
                          int32_t arrivee) {
    const auto refus = [&](const char* message) {
        return AvecCases(pos, message, depart, arrivee);
    };
    const auto glissement = [&](int32_t d, const char* aucune, const char* bloque) -> std::string {
        if (d == 0) return refus(aucune);
        if (CheminBloque(pos, depart, d, arrivee)) return refus(bloque);
        return {};
    };

    switch (type) {
        case Pion: {
            const bool blanc = piece <= 16;
            const int32_t d = blanc ? arrivee - depart : depart - arrivee;
            const int32_t colonne = Colonne(depart);
            if (prise) {
                if (blanc) {
                    if (d != 7 && d != 9) return refus("Erreur : capture non valide! p1 : ");
                    if (d == 7 && colonne == 1) return refus("Erreur : capture non valide! p2 : ");
                    if (d == 9 && colonne == 8) return refus("Erreur : capture non valide! p3 : ");
                } else {
                    if (d != 7 && d != 9) return refus("Erreur : capture non valide! p4 : ");
                    if (d == 9 && colonne == 1) return refus("Erreur : capture non valide! p5 : ");
                    if (d == 7 && colonne == 8) return refus("Erreur : capture non valide! p6 : ");
                }
            } else if (blanc) {
                if (d != 8 && d != 16) return refus("Erreur : Deplacement non valide! 1 : ");
                if (d == 16 && (Rangee(depart) != 2 || pos.Echiquier[depart + 8] != 0))
                    return refus("Erreur : Deplacement non valide! 2 : ");
            } else {
                if (d != 8 && d != 16) return refus("Erreur : Deplacement non valide! 3 : ");
                if (d == 16 && (Rangee(depart) != 7 || pos.Echiquier[depart - 8] != 0))
                    return refus("Erreur : Deplacement non valide! 4 : ");
            }
            return {};
        }
        case Cavalier:
            if (pos.Rayons[depart][9].Atteint[arrivee] != 1)
                return refus("Erreur : Deplacement non valide! 7 : ");
            return {};
        case Fou:
            return glissement(
                Direction(pos, DirectionsFou, depart, arrivee),
                "Erreur : Deplacement non valide! 8 : ", "Erreur : Deplacement non valide! 9 : ");
        case Tour:
            return glissement(
                Direction(pos, DirectionsTour, depart, arrivee),
                "Erreur : Deplacement non valide! 5 : ", "Erreur : Deplacement non valide! 6 : ");
        case Dame:
            return glissement(
                Direction(pos, DirectionsDame, depart, arrivee),
                "Erreur : Deplacement non valide! 10 : ", "Erreur : Deplacement non valide! 11 : ");
        case Roi: {
            const int32_t dr = std::abs(Rangee(depart) - Rangee(arrivee));
            const int32_t dc = std::abs(Colonne(depart) - Colonne(arrivee));
            if (dr > 1) return refus("Erreur : Deplacement non valide! 12 : ");
            if (dc > 2) return refus("Erreur : Deplacement non valide! 13 : ");
            if (dc == 2 && dr != 0) return refus("Erreur : Deplacement non valide! 14 : ");
            if (dc == 2) return VerifierRoque(pos, piece, depart, arrivee);
            return {};
        }
        default:
            return {};
    }
}

}  // namespace

std::string VerifierCoup(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion) {
    // The per-ply arrays keep room for the search: no move from outside past the limit.
    if (pos.Ply >= PlyMaximum)
        return AvecCases(pos, "Erreur : partie trop longue! : ", depart, arrivee);

    const int32_t piece = pos.Echiquier[depart];
    const int32_t cible = pos.Echiquier[arrivee];
    const int32_t type = pos.Pieces[piece].Type;
    const bool enPassant = type == Pion && arrivee == pos.PriseEnPassant;
    const bool prise = cible != 0 || enPassant;

    // General rules.
    if (piece == 0)
        return AvecCases(pos, "Erreur : Deplacement non valide! Pas de piece : ", depart, arrivee);
    if (depart == arrivee)
        return AvecCases(pos, "Erreur : Deplacement non valide! Depart = Arrivee : ", depart,
                         arrivee);
    if ((pos.Trait == Blanc && piece > 16) || (pos.Trait == Noir && piece < 17))
        return AvecCases(pos, "Erreur : essai de deplacement d'une piece adverse! : ", depart,
                         arrivee);
    if ((pos.Trait == Blanc && cible >= 1 && cible <= 16) || (pos.Trait == Noir && cible > 16))
        return AvecCases(pos, "Erreur : essai de capture d'une piece amie! : ", depart, arrivee);

    // Rules of the piece's kind (castling included).
    std::string erreur = VerifierPiece(pos, piece, type, prise, depart, arrivee);
    if (!erreur.empty()) return erreur;

    // Final test: the move made on the board alone, the mover's king looked at.
    const int32_t side = piece <= 16 ? Blanc : Noir;
    const int32_t casePrisePassant = side == Blanc ? arrivee - 8 : arrivee + 8;
    const bool echec =
        EchecApres(pos, side, piece, depart, arrivee, enPassant ? casePrisePassant : AucuneCase);
    if (echec) return "Erreur : le roi reste en echec!";

    // A pawn reaching its last rank must say what it becomes; any other move
    // carries no promotion, whatever code came with it.
    const bool promeut = type == Pion && Rangee(arrivee) == (side == Blanc ? 8 : 1);
    if (promeut && (promotion < Cavalier || promotion > Dame))
        return AvecCases(pos, "Erreur : Indiquez la promotion! : ", depart, arrivee);
    if (!promeut) promotion = AucunePromotion;

    JouerCoup(pos, depart, arrivee, promotion);
    return {};
}
