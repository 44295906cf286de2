#include "position/coups.h"

#include <cstring>

#include "position/bitboards.h"
#include "position/coherence.h"
#include "position/tables_positions.h"

namespace {

// Appends the changes of one move to its journal record. The count is kept in
// a register and written once at the end: the fields being changed are plain
// ints, so the compiler could not otherwise keep anything of the record cached.
// Entries name a field by its offset in the engine object: 8 bytes an entry.
struct TJournaliseur {
    TEcriture* Suivante;  // next free entry
    TEcriture* Premiere;
    const char* Base;  // the engine object

    // Records a field with its current value, before the move changes it.
    void Journaliser(int32_t& champ) {
        Suivante->Decalage = static_cast<uint32_t>(reinterpret_cast<const char*>(&champ) - Base);
        Suivante->AncienneValeur = champ;
        ++Suivante;
    }
    void Affecter(int32_t& champ, int32_t valeur) {
        Journaliser(champ);
        champ = valeur;
    }
    int32_t Nombre() const { return static_cast<int32_t>(Suivante - Premiere); }
};

// A lost right folds its key into the position key once, at the move that loses it.
inline void PerdreRoque(TPosition& pos, TJournaliseur& journal, int32_t& droit, uint64_t cle) {
    if (droit != -1) pos.CleHachage ^= cle;
    journal.Affecter(droit, -1);
}

// Only the four starting rooks carry castling rights; a promoted rook never does.
void PerdreRoqueDeTour(TPosition& pos, TJournaliseur& journal, int32_t tour) {
    switch (tour) {
        case 13:
            PerdreRoque(pos, journal, pos.RoqueGrandBlanc, pos.CleRoqueGrandBlanc);
            break;
        case 14:
            PerdreRoque(pos, journal, pos.RoquePetitBlanc, pos.CleRoquePetitBlanc);
            break;
        case 29:
            PerdreRoque(pos, journal, pos.RoqueGrandNoir, pos.CleRoqueGrandNoir);
            break;
        case 30:
            PerdreRoque(pos, journal, pos.RoquePetitNoir, pos.CleRoquePetitNoir);
            break;
        default:
            break;
    }
}

// A piece of a side and type leaves a square, or lands on one.
inline void Retirer(TBitboards& b, int32_t side, int32_t type, int32_t c) {
    b.Camp[side] ^= Bit(c);
    b.Types[type] ^= Bit(c);
    b.Positions[side] -= TableDesPositions.V[type][side][c];
}
inline void Poser(TBitboards& b, int32_t side, int32_t type, int32_t c) {
    b.Camp[side] ^= Bit(c);
    b.Types[type] ^= Bit(c);
    b.Positions[side] += TableDesPositions.V[type][side][c];
}

// Moves the castling rook from its corner to its square beside the king.
void DeplacerTour(TPosition& pos, TJournaliseur& journal, TBitboards& b, int32_t side, int32_t de,
                  int32_t vers) {
    const int32_t r = pos.Echiquier[de];
    Retirer(b, side, pos.Pieces[r].Type, de);
    Poser(b, side, pos.Pieces[r].Type, vers);
    pos.CleHachage ^= pos.ClesPieces[r][de] ^ pos.ClesPieces[r][vers];
    journal.Affecter(pos.Echiquier[vers], r);
    journal.Affecter(pos.Echiquier[de], 0);
    journal.Affecter(pos.Pieces[r].Emplacement, vers);
}

// Chess960 castling, coded as the king moving onto its own rook: king and rook
// go to the g- and f-files (c- and d-files on the queen side) whatever their
// start. Squares may coincide (the king already on its end square, king and rook
// trading places), so each square of the board is written once.
// Kept out of line: standard chess never comes here.
[[gnu::cold, gnu::noinline]] void JouerRoqueSurTour(TPosition& pos, TJournaliseur& journal,
                                                    int32_t roi, int32_t de, int32_t tourDe) {
    const int32_t ply = pos.Ply;
    const int32_t camp = EstBlanche(roi) ? Blanc : Noir;
    const int32_t tour = pos.Echiquier[tourDe];
    const int32_t premiere = camp == Blanc ? 0 : 56;
    const bool petit = tourDe > de;
    const int32_t roiVers = premiere + (petit ? 7 : 3);
    const int32_t tourVers = premiere + (petit ? 6 : 4);
    TBitboards& b = pos.Bitboards[ply + 1];  // already the parent's
    Retirer(b, camp, Roi, de);
    Retirer(b, camp, Tour, tourDe);
    Poser(b, camp, Roi, roiVers);
    Poser(b, camp, Tour, tourVers);
    pos.CleHachage ^= pos.ClesPieces[roi][de] ^ pos.ClesPieces[roi][roiVers] ^
                      pos.ClesPieces[tour][tourDe] ^ pos.ClesPieces[tour][tourVers];
    const bool blanc = camp == Blanc;
    PerdreRoque(pos, journal, blanc ? pos.RoquePetitBlanc : pos.RoquePetitNoir,
                blanc ? pos.CleRoquePetitBlanc : pos.CleRoquePetitNoir);
    PerdreRoque(pos, journal, blanc ? pos.RoqueGrandBlanc : pos.RoqueGrandNoir,
                blanc ? pos.CleRoqueGrandBlanc : pos.CleRoqueGrandNoir);
    journal.Affecter(blanc ? pos.RoqueFaitBlanc : pos.RoqueFaitNoir, 1);
    const int32_t cases[4] = {de, tourDe, roiVers, tourVers};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t c = cases[i];
        bool deja = false;
        for (int32_t j = 0; j < i; ++j) deja = deja || cases[j] == c;
        if (deja) continue;
        journal.Affecter(pos.Echiquier[c], c == roiVers ? roi : c == tourVers ? tour : 0);
    }
    journal.Affecter(pos.Pieces[roi].Emplacement, roiVers);
    journal.Affecter(pos.Pieces[tour].Emplacement, tourVers);
    journal.Affecter(pos.PriseEnPassant, -1);
}

// The writes that end every move: the fifty-move count (to demiCoups), the side
// to move (to adv), the ply and the key history, and last the record's count of
// entries. Always inlined: the hot path keeps the code it had with the writes
// in place, and link-time inlining elsewhere is left as it was.
[[gnu::always_inline]] inline void FinirCoup(TPosition& pos, TJournaliseur& journal,
                                             TJournalCoup& record, int32_t ply, int32_t adv,
                                             int32_t demiCoups) {
    journal.Affecter(pos.DemiCoups, demiCoups);
    journal.Affecter(pos.Trait, adv);
    pos.CleHachage ^= pos.CleTrait;
    journal.Affecter(pos.Ply, ply + 1);
    pos.HistoriqueCles[ply + 1] = pos.CleHachage;
    record.NbEcritures = journal.Nombre();
    VerifierPosition(pos, "a move");
}

}  // namespace

void JouerCoup(TPosition& pos, int32_t depart, int32_t arrivee, int32_t promotion) {
    const int32_t ply = pos.Ply;
    TJournalCoup& record = pos.Journal[ply];
    TJournaliseur journal{&record.Ecritures[1], &record.Ecritures[1],
                          reinterpret_cast<const char*>(&pos)};
    const int32_t trait = pos.Trait;
    const int32_t piece = pos.Echiquier[depart];
    const int32_t t = pos.Pieces[piece].Type;
    const int32_t x = pos.Echiquier[arrivee];
    const bool prise = x != 0;
    const int32_t adv = 3 - trait;
    const int32_t signe = trait == Blanc ? 1 : -1;
    // The child's bitboards start as the parent's: taking back needs no record.
    // They follow the mover's colour, not the side to move: the castling test
    // of move generation makes two king steps in a row.
    TBitboards& b = pos.Bitboards[ply + 1];
    b = pos.Bitboards[ply];
    const int32_t camp = EstBlanche(piece) ? Blanc : Noir;

    // The king onto its own rook: Chess960 castling.
    if (t == Roi && prise && EstBlanche(x) == (camp == Blanc)) [[unlikely]] {
        JouerRoqueSurTour(pos, journal, piece, depart, arrivee);
        FinirCoup(pos, journal, record, ply, adv, pos.DemiCoups + 1);
        return;
    }

    // Material is recorded before anything can change it.
    journal.Journaliser(pos.Materiel);

    // Capture counts: a capture lowers the other side's count; bishops 11, 12, 27, 28 end a pair.
    if (prise) {
        journal.Affecter(pos.NbPieces[adv], pos.NbPieces[adv] - 1);
        if (x == 11 || x == 12) journal.Affecter(pos.PaireFousBlanc, 0);
        if (x == 27 || x == 28) journal.Affecter(pos.PaireFousNoir, 0);
    }

    if (t == Pion && arrivee == pos.PriseEnPassant) {
        // En passant: the pawn taken stands behind the target square.
        const int32_t ep = pos.PriseEnPassant;
        const int32_t v = Rangee(ep) == 6 ? ep - 8 : ep + 8;
        const int32_t p = pos.Echiquier[v];
        Retirer(b, 3 - camp, pos.Pieces[p].Type, v);
        Retirer(b, camp, Pion, depart);
        Poser(b, camp, Pion, arrivee);
        pos.Materiel += signe * pos.Pieces[p].Valeur;
        journal.Affecter(pos.NbPieces[adv], pos.NbPieces[adv] - 1);
        pos.CleHachage ^= pos.ClesPieces[p][v];
        journal.Affecter(pos.Pieces[p].Emplacement, -1);
        journal.Affecter(pos.Echiquier[v], 0);
        pos.CleHachage ^= pos.ClesPieces[piece][arrivee];
        journal.Affecter(pos.Echiquier[arrivee], piece);
        journal.Affecter(pos.Pieces[piece].Emplacement, arrivee);
        pos.CleHachage ^= pos.ClesPieces[piece][depart];
        journal.Affecter(pos.Echiquier[depart], 0);
        journal.Affecter(pos.PriseEnPassant, -1);
    } else {
        // Rights of a captured rook: a captured starting rook takes its right with it.
        if (prise && pos.Pieces[x].Type == Tour) PerdreRoqueDeTour(pos, journal, x);

        // King move and castling: a king move loses both rights of its side (king side first); two
        // squares sideways is castling, which brings the rook beside the king.
        if (t == Roi) {
            const bool blanc = piece == RoiBlanc;
            PerdreRoque(pos, journal, blanc ? pos.RoquePetitBlanc : pos.RoquePetitNoir,
                        blanc ? pos.CleRoquePetitBlanc : pos.CleRoquePetitNoir);
            PerdreRoque(pos, journal, blanc ? pos.RoqueGrandBlanc : pos.RoqueGrandNoir,
                        blanc ? pos.CleRoqueGrandBlanc : pos.CleRoqueGrandNoir);
            if (arrivee - depart == 2 || depart - arrivee == 2) {
                journal.Affecter(blanc ? pos.RoqueFaitBlanc : pos.RoqueFaitNoir, 1);
                const int32_t rangee = blanc ? 0 : 56;  // squares of the first rank, less 1..8
                if (arrivee > depart)
                    DeplacerTour(pos, journal, b, camp, rangee + 8, rangee + 6);
                else
                    DeplacerTour(pos, journal, b, camp, rangee + 1, rangee + 4);
            }
        }

        // Rights of a moving rook: a starting rook that moves loses its right.
        if (t == Tour) PerdreRoqueDeTour(pos, journal, piece);

        // Promotion: new type and value; material gains the difference.
        if (promotion != AucunePromotion) {
            journal.Affecter(pos.Pieces[piece].Type, promotion);
            const int32_t valeur = ValeurType[promotion];
            journal.Affecter(pos.Pieces[piece].Valeur, valeur);
            pos.Materiel += signe * (valeur - 100);
        }

        // Capture: the captured piece leaves the board.
        if (prise) {
            Retirer(b, 3 - camp, pos.Pieces[x].Type, arrivee);
            pos.Materiel += signe * pos.Pieces[x].Valeur;
            pos.CleHachage ^= pos.ClesPieces[x][arrivee];
            journal.Affecter(pos.Pieces[x].Emplacement, -1);
        }

        // The move itself: the piece moves (its type already the promoted one).
        Retirer(b, camp, t, depart);
        Poser(b, camp, pos.Pieces[piece].Type, arrivee);
        pos.CleHachage ^= pos.ClesPieces[piece][arrivee];
        journal.Affecter(pos.Echiquier[arrivee], piece);
        pos.CleHachage ^= pos.ClesPieces[piece][depart];
        journal.Affecter(pos.Echiquier[depart], 0);
        journal.Affecter(pos.Pieces[piece].Emplacement, arrivee);

        // En passant square: a double step leaves the square it passed over.
        int32_t ep = -1;
        if (t == Pion && (arrivee - depart == 16 || depart - arrivee == 16))
            ep = arrivee < 33 ? arrivee - 8 : arrivee + 8;
        journal.Affecter(pos.PriseEnPassant, ep);
    }

    // A capture or a pawn move starts the fifty-move count again.
    FinirCoup(pos, journal, record, ply, adv, prise || t == Pion ? 0 : pos.DemiCoups + 1);
}

void AnnulerCoup(TPosition& pos) {
    const int32_t p = pos.Ply - 1;
    TJournalCoup& journal = pos.Journal[p];
    pos.CleHachage = pos.HistoriqueCles[p];
    const int32_t n = journal.NbEcritures;
    const TEcriture* e = &journal.Ecritures[1];
    char* base = reinterpret_cast<char*>(&pos);
    const auto retablir = [base](const TEcriture& ecriture) {
        std::memcpy(base + ecriture.Decalage, &ecriture.AncienneValeur, sizeof(int32_t));
    };
    // A field is never recorded twice by one move, so the order of the writes
    // back does not matter: four at a time, then the rest.
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        retablir(e[i]);
        retablir(e[i + 1]);
        retablir(e[i + 2]);
        retablir(e[i + 3]);
    }
    for (; i < n; ++i) retablir(e[i]);
    journal.NbEcritures = 0;
    VerifierPosition(pos, "a take-back");
}
