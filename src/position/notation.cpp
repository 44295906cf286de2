/*
 * Converts squares, promotion types and whole moves between the engine's numbers and coordinate
 * text. Squares run rank by rank from a1 = 1 to h8 = 64. TexteCoupUci passes the target through
 * ArriveeUci, which may rewrite a castling square, and TexteCoup then joins the parts. The
 * position is only read, and no move is checked for legality.
 */
#include "position/notation.h"

TTexteCoup CaseVersTexte(const TPosition& pos, int32_t c) {
    TTexteCoup texte;
    texte.Vider();
    if (c < 1 || c > 64) {
        texte.Ajouter("-1");
        return texte;
    }
    // Taking 1 off first keeps file h on its own rank: 8 gives rank 1 and file 8 - 8 + 8 = 8, so
    // "h1".
    const int32_t rangee = (c - 1) / 8 + 1;
    const int32_t colonne = c - 8 * rangee + 8;
    texte.Ajouter(pos.LettresColonnes[colonne]);
    texte.Ajouter(pos.ChiffresRangees[rangee]);
    return texte;
}

int32_t TexteVersCase(std::string_view texte) {
    if (texte.size() != 2) return -1;
    const char colonne = texte[0];
    const char chiffre = texte[1];
    if (chiffre < '1' || chiffre > '8') return -1;
    if (colonne < 'a' || colonne > 'h') return -1;
    return (colonne - 'a' + 1) + 8 * (chiffre - '1');
}

std::string_view TextePromotion(int32_t type) {
    switch (type) {
        case Cavalier:
            return "n";
        case Fou:
            return "b";
        case Tour:
            return "r";
        case Dame:
            return "q";
        default:
            return "";
    }
}

TTexteCoup TexteCoup(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion) {
    TTexteCoup texte = CaseVersTexte(pos, depart);
    texte.Ajouter(CaseVersTexte(pos, arrivee).Vue());
    texte.Ajouter(TextePromotion(promotion));
    return texte;
}

int32_t TypeDeLettre(char c) {
    switch (c | 0x20) {  // lower case
        case 'p':
            return Pion;
        case 'n':
            return Cavalier;
        case 'b':
            return Fou;
        case 'r':
            return Tour;
        case 'q':
            return Dame;
        case 'k':
            return Roi;
        default:
            return 0;
    }
}

int32_t ArriveeUci(const TPosition& pos, int32_t depart, int32_t arrivee, bool chess960) {
    const int32_t roi = pos.Echiquier[depart];
    // The king is known by its piece number on depart, so this must run before the move is made on
    // the board.
    if (roi != RoiBlanc && roi != RoiNoir) return arrivee;
    if (pos.RoqueSurTour != 0) {
        const int32_t x = pos.Echiquier[arrivee];
        // EstBlanche(0) is false, as for a black piece, so without the x == 0 test a black king's
        // step to an empty square would pass for castling.
        if (chess960 || x == 0 || EstBlanche(x) != EstBlanche(roi)) return arrivee;
        const int32_t premiere = roi == RoiBlanc ? 0 : 56;
        // Squares 7 and 3 are g1 and c1, 63 and 59 are g8 and c8.
        return premiere + (arrivee > depart ? 7 : 3);
    }
    if (!chess960 || (arrivee - depart != 2 && depart - arrivee != 2)) return arrivee;
    // From e1 = 5 this gives 8 (h1) or 1 (a1).
    return arrivee > depart ? depart + 3 : depart - 4;  // the corner's rook
}

TTexteCoup TexteCoupUci(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion,
                        bool chess960) {
    return TexteCoup(pos, depart, ArriveeUci(pos, depart, arrivee, chess960), promotion);
}
