#include "eval/classic/evaluation.h"

#include "position/bitboards.h"
#include "position/tables_positions.h"

namespace {

constexpr int32_t Premier(int32_t side) {
    return side == Blanc ? 1 : 17;
}

// Squares a bishop or rook reaches: every empty square of its lines, and the
// first occupied one of each direction when it holds an enemy piece (a king
// included), own pieces excluded.
inline int32_t Glissements(const TBitboards& b, int32_t side, uint64_t atteintes) {
    return Compte(atteintes & ~b.Camp[side]);
}

// The mobility term of Side's piece n, standing on c.
template <int32_t Side>
inline int32_t MobiliteSur(const TPosition& pos, const TPiece& p, int32_t c) {
    // The divisor is a constant in each case: a multiplication, not a division.
    const TBitboards& b = pos.Bitboards[pos.Ply];
    switch (p.Type) {
        case Cavalier:
            return p.Valeur * Compte(Masques.Cavalier[c] & ~b.Camp[Side]) /
                   DiviseurMobilite[Cavalier];
        case Fou:
            return p.Valeur * Glissements(b, Side, AttaquesFou(c, Occupees(b))) /
                   DiviseurMobilite[Fou];
        case Tour:
            return p.Valeur * Glissements(b, Side, AttaquesTour(c, Occupees(b))) /
                   DiviseurMobilite[Tour];
        default:
            return 0;
    }
}

// What one side brings to the score, gathered in one walk over its 16 pieces.
struct TBilanCamp {
    int32_t AvancePions;  // pawn numbers' advance, each term divided on its own
    int32_t Doubles;      // doubled-pawn penalty
    int32_t Mobilite;     // sum over the knights, bishops and rooks 9..14
    int32_t Positions;    // TablePositions over the pieces on the board (kept per ply)
    int32_t Complet;      // 1 while the seven pieces 9..15 are all on the board
};

template <int32_t Side>
TBilanCamp BilanCamp(const TPosition& pos) {
    TBilanCamp b{};
    constexpr int32_t premier = Premier(Side);
    const int32_t manque = 16 - pos.NbPieces[Side];
    // Pawn numbers 1..8 (17..24) keep the pawn terms after a promotion. Their
    // count per file is kept in a register, 4 bits a file; the ordered pairs on
    // one file, a pawn with itself included, are the sum of the counts' squares,
    // which grows by 2k + 1 when a file holding k receives one more.
    // Each pawn's advance term, rank * manque / 2, rounds down on its own: an
    // odd rank times an odd manque loses one half. Summed, that is
    // (manque * ranks - oddRanks when manque is odd) / 2, an exact division.
    uint64_t parColonne = 0;
    int32_t paires = 0, rangees = 0, rangeesImpaires = 0;
    for (int32_t n = premier; n < premier + 8; ++n) {
        const int32_t c = pos.Pieces[n].Emplacement;
        if (c == -1) continue;
        const int32_t rangee = Side == Blanc ? RangeeCase(c) : 9 - RangeeCase(c);
        rangees += rangee;
        rangeesImpaires += rangee & 1;
        const int32_t decalage = 4 * (ColonneCase(c) - 1);
        paires += 2 * static_cast<int32_t>((parColonne >> decalage) & 15) + 1;
        parColonne += uint64_t{1} << decalage;
    }
    b.AvancePions = (manque * rangees - (manque & 1) * rangeesImpaires) / 2;
    b.Doubles = paires / 2 * 25;

    int32_t valeurPieces = 0;
    for (int32_t n = premier + 8; n < premier + 16; ++n) {
        const TPiece& p = pos.Pieces[n];
        const int32_t c = p.Emplacement;
        if (c == -1) continue;
        if (n < premier + 15) valeurPieces += p.Valeur;
        if (n < premier + 14) b.Mobilite += MobiliteSur<Side>(pos, p, c);
    }
    b.Complet = valeurPieces / 3275;
    b.Positions = pos.Bitboards[pos.Ply].Positions[Side];
    return b;
}

// One for each own piece next to the king, minus one for every other neighbour.
int32_t Abri(const TPosition& pos, int32_t side) {
    const int32_t k = pos.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    const uint64_t voisins = Masques.Roi[k];
    return 2 * Compte(voisins & pos.Bitboards[pos.Ply].Camp[side]) - Compte(voisins);
}

}  // namespace

const int32_t (&TablePositions)[7][3][65] = TableDesPositions.V;

int32_t Mobilite(const TPosition& pos, int32_t n) {
    const TPiece& p = pos.Pieces[n];
    if (p.Emplacement == -1) return 0;
    return n <= 16 ? MobiliteSur<Blanc>(pos, p, p.Emplacement)
                   : MobiliteSur<Noir>(pos, p, p.Emplacement);
}

int16_t Evaluer(const TPosition& pos) {
    // Fifty-move draw: the count reached exactly: scored as a draw.
    if (pos.DemiCoups == 100) return -25;

    const int32_t s = pos.Trait;
    const int32_t o = 3 - s;
    const TBilanCamp blancs = BilanCamp<Blanc>(pos);
    const TBilanCamp noirs = BilanCamp<Noir>(pos);
    const TBilanCamp& bs = s == Blanc ? blancs : noirs;
    const TBilanCamp& bo = s == Blanc ? noirs : blancs;

    // Mobility and piece squares.
    int32_t score = (bs.Mobilite - bo.Mobilite) / 4;
    score += (bs.Positions - bo.Positions) / 4;

    // King shelter: it counts while the other side keeps all its pieces.
    if (bo.Complet != 0 || bs.Complet != 0)
        score += (bo.Complet * Abri(pos, s) - bs.Complet * Abri(pos, o)) / 2;

    // Pawn advance, doubled pawns and material.
    score += bs.AvancePions - bo.AvancePions - bs.Doubles + bo.Doubles;
    score += s == Blanc ? pos.Materiel : -pos.Materiel;

    // Castling done or not.
    const bool sRoque = (s == Blanc ? pos.RoqueFaitBlanc : pos.RoqueFaitNoir) != 0;
    const bool oRoque = (o == Blanc ? pos.RoqueFaitBlanc : pos.RoqueFaitNoir) != 0;
    if (!sRoque) score -= 1000 / pos.Ply;
    if (!oRoque) score += 1000 / pos.Ply;

    // Bishop pair.
    const bool sPaire = (s == Blanc ? pos.PaireFousBlanc : pos.PaireFousNoir) != 0;
    const bool oPaire = (o == Blanc ? pos.PaireFousBlanc : pos.PaireFousNoir) != 0;
    if (!sPaire && oPaire) score -= 45;
    if (sPaire && !oPaire) score += 45;

    // Lone minor piece: it cannot win.
    if (pos.NbPieces[s] == 2 && score > 0) {
        for (int32_t n = Premier(s) + 8; n <= Premier(s) + 11; ++n)
            if (pos.Pieces[n].Emplacement != -1) return -25;
    }

    return static_cast<int16_t>(score);
}
