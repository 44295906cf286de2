#include "position/coups.h"

namespace {

// Records a 32-bit field with its current value in the journal of the ply,
// before the move changes it.
inline void Journaliser(TJournalCoup& journal, int32_t& champ) {
    TEcriture& e = journal.Ecritures[++journal.NbEcritures];
    e.Adresse = &champ;
    e.AncienneValeur = champ;
}

inline void Affecter(TJournalCoup& journal, int32_t& champ, int32_t valeur) {
    Journaliser(journal, champ);
    champ = valeur;
}

// A lost right folds its key into the position key once, at the move that loses it.
inline void PerdreRoque(TSkarvolin& m, TJournalCoup& journal, int32_t& droit, uint64_t cle) {
    if (droit != -1) m.CleHachage ^= cle;
    Affecter(journal, droit, -1);
}

// Only the four starting rooks carry castling rights; a promoted rook never does.
void PerdreRoqueDeTour(TSkarvolin& m, TJournalCoup& journal, int32_t tour) {
    switch (tour) {
        case 13:
            PerdreRoque(m, journal, m.RoqueGrandBlanc, m.CleRoqueGrandBlanc);
            break;
        case 14:
            PerdreRoque(m, journal, m.RoquePetitBlanc, m.CleRoquePetitBlanc);
            break;
        case 29:
            PerdreRoque(m, journal, m.RoqueGrandNoir, m.CleRoqueGrandNoir);
            break;
        case 30:
            PerdreRoque(m, journal, m.RoquePetitNoir, m.CleRoquePetitNoir);
            break;
        default:
            break;
    }
}

// Moves the castling rook r from one corner to its square beside the king.
void DeplacerTour(TSkarvolin& m, TJournalCoup& journal, int32_t de, int32_t vers) {
    const int32_t r = m.Echiquier[de];
    m.CleHachage ^= m.ClesPieces[r][de] ^ m.ClesPieces[r][vers];
    Affecter(journal, m.Echiquier[vers], r);
    Affecter(journal, m.Echiquier[de], 0);
    Affecter(journal, m.Pieces[r].Emplacement, vers);
}

}  // namespace

void JouerCoup(TSkarvolin& m, int32_t depart, int32_t arrivee, int32_t promotion) {
    TJournalCoup& journal = m.Journal[m.Ply];
    const int32_t piece = m.Echiquier[depart];
    const int32_t t = m.Pieces[piece].Type;
    const int32_t x = m.Echiquier[arrivee];
    const bool prise = x != 0;
    const int32_t adv = 3 - m.Trait;
    const int32_t signe = m.Trait == Blanc ? 1 : -1;

    // 1.
    Journaliser(journal, m.Materiel);

    // 2. A capture lowers the other side's count; bishops 11, 12, 27, 28 end a pair.
    if (prise) {
        Affecter(journal, m.NbPieces[adv], m.NbPieces[adv] - 1);
        if (x == 11 || x == 12) Affecter(journal, m.PaireFousBlanc, 0);
        if (x == 27 || x == 28) Affecter(journal, m.PaireFousNoir, 0);
    }

    if (t == Pion && arrivee == m.PriseEnPassant) {
        // 3. En passant: the pawn taken stands behind the target square.
        const int32_t ep = m.PriseEnPassant;
        const int32_t v = Rangee(ep) == 6 ? ep - 8 : ep + 8;
        const int32_t p = m.Echiquier[v];
        m.Materiel += signe * m.Pieces[p].Valeur;
        Affecter(journal, m.NbPieces[adv], m.NbPieces[adv] - 1);
        m.CleHachage ^= m.ClesPieces[p][v];
        Affecter(journal, m.Pieces[p].Emplacement, -1);
        Affecter(journal, m.Echiquier[v], 0);
        m.CleHachage ^= m.ClesPieces[piece][arrivee];
        Affecter(journal, m.Echiquier[arrivee], piece);
        Affecter(journal, m.Pieces[piece].Emplacement, arrivee);
        m.CleHachage ^= m.ClesPieces[piece][depart];
        Affecter(journal, m.Echiquier[depart], 0);
        Affecter(journal, m.PriseEnPassant, -1);
    } else {
        // 4.1 A captured starting rook takes its right with it.
        if (prise && m.Pieces[x].Type == Tour) PerdreRoqueDeTour(m, journal, x);

        // 4.2 A king move loses both rights; two squares sideways is castling.
        if (t == Roi) {
            if (piece == RoiBlanc) {
                PerdreRoque(m, journal, m.RoquePetitBlanc, m.CleRoquePetitBlanc);
                PerdreRoque(m, journal, m.RoqueGrandBlanc, m.CleRoqueGrandBlanc);
                if (arrivee - depart == 2 || depart - arrivee == 2) {
                    Affecter(journal, m.RoqueFaitBlanc, 1);
                    if (arrivee > depart)
                        DeplacerTour(m, journal, 8, 6);
                    else
                        DeplacerTour(m, journal, 1, 4);
                }
            } else {
                PerdreRoque(m, journal, m.RoquePetitNoir, m.CleRoquePetitNoir);
                PerdreRoque(m, journal, m.RoqueGrandNoir, m.CleRoqueGrandNoir);
                if (arrivee - depart == 2 || depart - arrivee == 2) {
                    Affecter(journal, m.RoqueFaitNoir, 1);
                    if (arrivee > depart)
                        DeplacerTour(m, journal, 64, 62);
                    else
                        DeplacerTour(m, journal, 57, 60);
                }
            }
        }

        // 4.3 A starting rook that moves loses its right.
        if (t == Tour) PerdreRoqueDeTour(m, journal, piece);

        // 4.4 Promotion: new type and value; material gains the difference.
        if (promotion != AucunePromotion) {
            Affecter(journal, m.Pieces[piece].Type, promotion);
            int32_t valeur = 975;
            if (promotion == Cavalier || promotion == Fou)
                valeur = 325;
            else if (promotion == Tour)
                valeur = 500;
            Affecter(journal, m.Pieces[piece].Valeur, valeur);
            m.Materiel += signe * (valeur - 100);
        }

        // 4.5 The captured piece leaves the board.
        if (prise) {
            m.Materiel += signe * m.Pieces[x].Valeur;
            m.CleHachage ^= m.ClesPieces[x][arrivee];
            Affecter(journal, m.Pieces[x].Emplacement, -1);
        }

        // 4.6 to 4.8 The piece moves.
        m.CleHachage ^= m.ClesPieces[piece][arrivee];
        Affecter(journal, m.Echiquier[arrivee], piece);
        m.CleHachage ^= m.ClesPieces[piece][depart];
        Affecter(journal, m.Echiquier[depart], 0);
        Affecter(journal, m.Pieces[piece].Emplacement, arrivee);

        // 4.9 A double step leaves the square it passed over.
        int32_t ep = -1;
        if (t == Pion && (arrivee - depart == 16 || depart - arrivee == 16))
            ep = arrivee < 33 ? arrivee - 8 : arrivee + 8;
        Affecter(journal, m.PriseEnPassant, ep);
    }

    // 5. to 7.
    Affecter(journal, m.DemiCoups, prise || t == Pion ? 0 : m.DemiCoups + 1);
    Affecter(journal, m.Trait, 3 - m.Trait);
    m.CleHachage ^= m.CleTrait;
    Affecter(journal, m.Ply, m.Ply + 1);
    m.HistoriqueCles[m.Ply] = m.CleHachage;
}

void AnnulerCoup(TSkarvolin& m) {
    const int32_t p = m.Ply - 1;
    TJournalCoup& journal = m.Journal[p];
    m.CleHachage = m.HistoriqueCles[p];
    const int32_t n = journal.NbEcritures;
    for (int32_t i = 1; i <= n; ++i)
        *journal.Ecritures[i].Adresse = journal.Ecritures[i].AncienneValeur;
    journal.NbEcritures = 0;
}
