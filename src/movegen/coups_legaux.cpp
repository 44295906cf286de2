/*
 * Checks outside moves by generating the legal list at the current ply and looking each one up
 * there. Text is turned into squares and a promotion first, while search lines already carry coded
 * moves. Both replay loops generate again after each move played, because a list holds only for
 * the position it was made from.
 */
#include "movegen/coups_legaux.h"

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"

namespace {

// The entry of ListeCoups[Ply] for the move, or 0.
int32_t IndexDansListe(const TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion) {
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    // Entries start at 1, which leaves 0 free to mean not found.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        // An entry stores no departure square, so it is read from where the piece stands now: look
        // up before playing anything.
        if (e.Arrivee == arrivee && e.Promotion == promotion &&
            pos.Pieces[e.Piece].Emplacement == depart)
            return i;
    }
    return 0;
}

}  // namespace

bool CoupLegalDuTexte(TPosition& pos, std::string_view texte, TCoupLigne& coup, bool chess960) {
    if (texte.size() != 4 && texte.size() != 5) return false;
    const int32_t depart = TexteVersCase(texte.substr(0, 2));
    const int32_t arrivee = TexteVersCase(texte.substr(2, 2));
    int32_t promotion = AucunePromotion;
    if (texte.size() == 5) {
        promotion = TypeDeLettre(texte[4]);
        if (promotion < Cavalier || promotion > Dame) return false;
    }
    // Tested before generating, since Ply indexes the list to be filled.
    if (depart == AucuneCase || arrivee == AucuneCase || pos.Ply < 1 || pos.Ply >= PlyMaximum)
        return false;
    GenererCoups(pos);
    if (!chess960 && pos.RoqueSurTour == 0) {
        const int32_t i = IndexDansListe(pos, depart, arrivee, promotion);
        if (i == 0) return false;
        coup = TCoupLigne{pos.ListeCoups[pos.Ply].Coups[i].Piece, arrivee, promotion, depart};
        return true;
    }
    // Castling may be written otherwise than coded: each move compared as written.
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t k = 1; k <= liste.NbCoups; ++k) {
        const TEntreeCoup& e = liste.Coups[k];
        if (pos.Pieces[e.Piece].Emplacement != depart || e.Promotion != promotion ||
            ArriveeUci(pos, depart, e.Arrivee, chess960) != arrivee)
            continue;
        // Keeps the coded arrival: with RoqueSurTour set, castling with a rook on h1 arrives on 8,
        // even if written g1 (7).
        coup = TCoupLigne{e.Piece, e.Arrivee, promotion, depart};
        return true;
    }
    return false;
}

std::string_view JouerCoupsTexte(TPosition& pos, std::string_view coups, bool chess960) {
    size_t i = 0;
    for (std::string_view texte = MotSuivant(coups, i); !texte.empty();
         texte = MotSuivant(coups, i)) {
        TCoupLigne coup;
        if (!CoupLegalDuTexte(pos, texte, coup, chess960)) return texte;
        JouerCoup(pos, coup.Depart, coup.Arrivee, coup.Promotion);
    }
    return {};
}

void LigneLegale(TPosition& pos, const TLigne& ligne, TLigne& legale) {
    // The two lines must be distinct objects, or this would empty the input.
    legale.Longueur = 0;
    for (int32_t k = 0; k < ligne.Longueur && pos.Ply < PlyMaximum; ++k) {
        const TCoupLigne& c = ligne.CoupsLigne[k];
        GenererCoups(pos);
        // The range test comes first because Depart indexes the board.
        if (c.Depart < 1 || c.Depart > 64 || pos.Echiquier[c.Depart] != c.Piece ||
            IndexDansListe(pos, c.Depart, c.Arrivee, c.Promotion) == 0)
            break;
        legale.CoupsLigne[legale.Longueur++] = c;
        JouerCoup(pos, c.Depart, c.Arrivee, c.Promotion);
    }
    // Longueur equals the number of moves played, so this takes back exactly those.
    for (int32_t k = 0; k < legale.Longueur; ++k) AnnulerCoup(pos);
}
