#include "movegen/evaluation.h"

#include "position/bitboards.h"

namespace {

// White's tables as a player reads them: rank 8 first, files a to h.
using TDiagramme = int32_t[8][8];

constexpr TDiagramme DiagrammePion = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {70, 70, 70, 70, 70, 70, 70, 70},
    {10, 10, 10, 30, 30, 10, 10, 10}, {6, 6, 6, 16, 16, 6, 6, 6},
    {3, 3, 3, 13, 13, 3, 3, 3},       {1, 1, 1, 10, 10, 1, 1, 1},
    {0, 0, 0, -12, -12, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr TDiagramme DiagrammeCavalier = {
    {-60, -29, -29, -29, -29, -29, -29, -60}, {-30, -24, -10, -10, -10, -10, -24, -30},
    {-30, -6, -6, -6, -6, -6, -6, -30},       {-30, -6, -2, 0, 0, -2, -6, -30},
    {-30, -6, -2, 0, 0, -2, -6, -30},         {-30, -6, -6, -6, -6, -6, -6, -30},
    {-30, -24, -10, -10, -10, -10, -24, -30}, {-60, -29, -29, -29, -29, -29, -29, -60},
};
constexpr TDiagramme DiagrammeFou = {
    {0, -20, -10, -5, -5, -10, -20, 0}, {-20, 8, 5, 8, 8, 5, 8, -20},
    {-10, 8, 12, 14, 14, 12, 8, -10},   {-5, 8, 16, 14, 14, 16, 8, -50},
    {-5, 8, 16, 14, 14, 16, 8, -50},    {-10, 8, 12, 14, 14, 12, 8, -10},
    {-20, 8, 5, 8, 8, 5, 8, -20},       {0, -20, -10, -5, -5, -10, -20, 0},
};
constexpr TDiagramme DiagrammeTour = {
    {0, 0, 0, 0, 0, 0, 0, 0},   {10, 10, 10, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0, 0, 0},
    {-5, 0, 0, 0, 0, 0, 0, -5}, {0, 0, 4, 5, 5, 4, 0, 0},
};
constexpr TDiagramme DiagrammeDame = {
    {-20, -20, 0, 0, 0, 0, -20, -20}, {-20, 0, 8, 8, 8, 8, 0, -20},     {0, 8, 8, 12, 12, 8, 8, 0},
    {0, 8, 12, 16, 16, 12, 8, 0},     {0, 8, 12, 16, 16, 12, 8, 0},     {0, 8, 8, 12, 12, 8, 8, 0},
    {-20, 0, 8, 8, 8, 8, 0, -20},     {-20, -20, 0, 0, 0, 0, -20, -20},
};

struct TTablePositions {
    int32_t V[7][3][65];
};

// Black's table of every type is white's mirrored top to bottom; kings are 0.
constexpr TTablePositions ConstruireTablePositions() {
    TTablePositions t{};
    const TDiagramme* diagrammes[5] = {&DiagrammePion, &DiagrammeCavalier, &DiagrammeFou,
                                       &DiagrammeTour, &DiagrammeDame};
    for (int32_t type = 1; type <= 5; ++type)
        for (int32_t c = 1; c <= 64; ++c) {
            const int32_t f = Colonne(c);
            const int32_t r = Rangee(c);
            t.V[type][Blanc][c] = (*diagrammes[type - 1])[8 - r][f - 1];
            t.V[type][Noir][c] = (*diagrammes[type - 1])[r - 1][f - 1];
        }
    return t;
}

constexpr TTablePositions Table = ConstruireTablePositions();

constexpr int32_t Premier(int32_t side) {
    return side == Blanc ? 1 : 17;
}

// Squares reached along four directions: every empty square, and the first
// occupied one when it holds an enemy piece (a king included).
inline int32_t Glissements(const TBitboards& b, int32_t side, int32_t c,
                           const int32_t (&directions)[4]) {
    const uint64_t occupees = Occupees(b);
    uint64_t atteintes = 0;
    for (int32_t d : directions) atteintes |= AttaquesRayon(c, d, occupees);
    return Compte(atteintes & ~b.Camp[side]);
}

// The mobility term of Side's piece n, standing on c.
template <int32_t Side>
inline int32_t MobiliteSur(const TSkarvolin& m, const TPiece& p, int32_t c) {
    // The divisor is a constant in each case: a multiplication, not a division.
    const TBitboards& b = m.Bitboards[m.Ply];
    switch (p.Type) {
        case Cavalier:
            return p.Valeur * Compte(Masques.Cavalier[c] & ~b.Camp[Side]) /
                   DiviseurMobilite[Cavalier];
        case Fou:
            return p.Valeur * Glissements(b, Side, c, DirectionsFou) / DiviseurMobilite[Fou];
        case Tour:
            return p.Valeur * Glissements(b, Side, c, DirectionsTour) / DiviseurMobilite[Tour];
        default:
            return 0;
    }
}

// What one side brings to the score, gathered in one walk over its 16 pieces.
struct TBilanCamp {
    int32_t AvancePions;  // pawn numbers' advance, each term divided on its own
    int32_t Doubles;      // doubled-pawn penalty
    int32_t Mobilite;     // sum over the knights, bishops and rooks 9..14
    int32_t Positions;    // TablePositions over the pieces on the board
    int32_t Complet;      // 1 while the seven pieces 9..15 are all on the board
};

template <int32_t Side>
TBilanCamp BilanCamp(const TSkarvolin& m) {
    TBilanCamp b{};
    constexpr int32_t premier = Premier(Side);
    const int32_t manque = 16 - m.NbPieces[Side];
    int32_t parColonne[9] = {};
    // Pawn numbers 1..8 (17..24) keep the pawn terms after a promotion; their
    // square counts by their current type.
    for (int32_t n = premier; n < premier + 8; ++n) {
        const TPiece& p = m.Pieces[n];
        const int32_t c = p.Emplacement;
        if (c == -1) continue;
        const int32_t rangee = Side == Blanc ? Rangee(c) : 9 - Rangee(c);
        b.AvancePions += rangee * manque / 2;
        ++parColonne[Colonne(c)];
        b.Positions += Table.V[p.Type][Side][c];
    }
    // Ordered pairs of pawn numbers on one file, a pawn with itself included.
    int32_t paires = 0;
    for (int32_t f = 1; f <= 8; ++f) paires += parColonne[f] * parColonne[f];
    b.Doubles = paires / 2 * 25;

    int32_t valeurPieces = 0;
    for (int32_t n = premier + 8; n < premier + 16; ++n) {
        const TPiece& p = m.Pieces[n];
        const int32_t c = p.Emplacement;
        if (c == -1) continue;
        b.Positions += Table.V[p.Type][Side][c];
        if (n < premier + 15) valeurPieces += p.Valeur;
        if (n < premier + 14) b.Mobilite += MobiliteSur<Side>(m, p, c);
    }
    b.Complet = valeurPieces / 3275;
    return b;
}

// One for each own piece next to the king, minus one for every other neighbour.
int32_t Abri(const TSkarvolin& m, int32_t side) {
    const int32_t k = m.Pieces[side == Blanc ? RoiBlanc : RoiNoir].Emplacement;
    const uint64_t voisins = Masques.Roi[k];
    return 2 * Compte(voisins & m.Bitboards[m.Ply].Camp[side]) - Compte(voisins);
}

}  // namespace

const int32_t (&TablePositions)[7][3][65] = Table.V;

int32_t Mobilite(const TSkarvolin& m, int32_t n) {
    const TPiece& p = m.Pieces[n];
    if (p.Emplacement == -1) return 0;
    return n <= 16 ? MobiliteSur<Blanc>(m, p, p.Emplacement)
                   : MobiliteSur<Noir>(m, p, p.Emplacement);
}

int16_t Evaluer(const TSkarvolin& m) {
    // Fifty-move draw: the count reached exactly: scored as a draw.
    if (m.DemiCoups == 100) return -25;

    const int32_t s = m.Trait;
    const int32_t o = 3 - s;
    const TBilanCamp blancs = BilanCamp<Blanc>(m);
    const TBilanCamp noirs = BilanCamp<Noir>(m);
    const TBilanCamp& bs = s == Blanc ? blancs : noirs;
    const TBilanCamp& bo = s == Blanc ? noirs : blancs;

    // Mobility and piece squares.
    int32_t score = (bs.Mobilite - bo.Mobilite) / 4;
    score += (bs.Positions - bo.Positions) / 4;

    // King shelter: it counts while the other side keeps all its pieces.
    if (bo.Complet != 0 || bs.Complet != 0)
        score += (bo.Complet * Abri(m, s) - bs.Complet * Abri(m, o)) / 2;

    // Pawn advance, doubled pawns and material.
    score += bs.AvancePions - bo.AvancePions - bs.Doubles + bo.Doubles;
    score += s == Blanc ? m.Materiel : -m.Materiel;

    // Castling done or not.
    const bool sRoque = (s == Blanc ? m.RoqueFaitBlanc : m.RoqueFaitNoir) != 0;
    const bool oRoque = (o == Blanc ? m.RoqueFaitBlanc : m.RoqueFaitNoir) != 0;
    if (!sRoque) score -= 1000 / m.Ply;
    if (!oRoque) score += 1000 / m.Ply;

    // Bishop pair.
    const bool sPaire = (s == Blanc ? m.PaireFousBlanc : m.PaireFousNoir) != 0;
    const bool oPaire = (o == Blanc ? m.PaireFousBlanc : m.PaireFousNoir) != 0;
    if (!sPaire && oPaire) score -= 45;
    if (sPaire && !oPaire) score += 45;

    // Lone minor piece: it cannot win.
    if (m.NbPieces[s] == 2 && score > 0) {
        for (int32_t n = Premier(s) + 8; n <= Premier(s) + 11; ++n)
            if (m.Pieces[n].Emplacement != -1) return -25;
    }

    return static_cast<int16_t>(score);
}
