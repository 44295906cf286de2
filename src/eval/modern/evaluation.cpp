#include "eval/modern/evaluation.h"

#include <algorithm>
#include <cstdlib>

#include "eval/modern/poids.h"
#include "position/bitboards.h"

namespace {

constexpr uint64_t ColonneA = 0x0101010101010101ULL;
constexpr uint64_t ColonneH = ColonneA << 7;
constexpr uint64_t CasesClaires = 0x55AA55AA55AA55AAULL;

constexpr int32_t Autre(int32_t side) {
    return 3 - side;
}

// Rank 0..7 seen from side's first rank.
template <int32_t Side>
constexpr int32_t RangRelatif(int32_t c) {
    return Side == Blanc ? RangeeCase(c) - 1 : 8 - RangeeCase(c);
}

// The square in the left-right folded piece-square tables, seen from side.
template <int32_t Side>
constexpr int32_t CasePliee(int32_t c) {
    const int32_t f = ColonneCase(c) - 1;
    return RangRelatif<Side>(c) * 4 + (f < 4 ? f : 7 - f);
}

constexpr int32_t Distance(int32_t a, int32_t b) {
    const int32_t df = ColonneCase(a) - ColonneCase(b), dr = RangeeCase(a) - RangeeCase(b);
    return std::max(df < 0 ? -df : df, dr < 0 ? -dr : dr);
}

// Pawn-structure masks, by side where the direction matters.
struct TMasquesPions {
    uint64_t Colonne[8];         // [file 0..7]
    uint64_t Voisines[8];        // [file] the files beside it
    uint64_t RangsDevant[3][8];  // [side][relative rank] that rank and the ranks beyond it
    uint64_t Devant[3][65];      // [side][square] the file ahead of the square
    uint64_t Passage[3][65];     // [side][square] ahead on the file and the files beside it
    uint64_t Soutien[3][65];     // [side][square] the files beside, level with it or behind
};

constexpr TMasquesPions ConstruireMasquesPions() {
    TMasquesPions t{};
    for (int32_t f = 0; f < 8; ++f) t.Colonne[f] = ColonneA << f;
    for (int32_t f = 0; f < 8; ++f)
        t.Voisines[f] = (f > 0 ? t.Colonne[f - 1] : 0) | (f < 7 ? t.Colonne[f + 1] : 0);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t k = r; k < 8; ++k) {
            t.RangsDevant[Blanc][r] |= uint64_t{0xFF} << (8 * k);
            t.RangsDevant[Noir][r] |= uint64_t{0xFF} << (8 * (7 - k));
        }
    for (int32_t c = 1; c <= 64; ++c) {
        const int32_t f = ColonneCase(c) - 1, r = RangeeCase(c) - 1;
        for (int32_t c2 = 1; c2 <= 64; ++c2) {
            const int32_t f2 = ColonneCase(c2) - 1, r2 = RangeeCase(c2) - 1;
            const int32_t ecart = f2 > f ? f2 - f : f - f2;
            if (ecart == 0 && r2 > r) t.Devant[Blanc][c] |= Bit(c2);
            if (ecart == 0 && r2 < r) t.Devant[Noir][c] |= Bit(c2);
            if (ecart <= 1 && r2 > r) t.Passage[Blanc][c] |= Bit(c2);
            if (ecart <= 1 && r2 < r) t.Passage[Noir][c] |= Bit(c2);
            if (ecart == 1 && r2 <= r) t.Soutien[Blanc][c] |= Bit(c2);
            if (ecart == 1 && r2 >= r) t.Soutien[Noir][c] |= Bit(c2);
        }
    }
    return t;
}

inline constexpr TMasquesPions MasquesPions = ConstruireMasquesPions();

template <int32_t Side>
constexpr uint64_t AttaquesPions(uint64_t p) {
    return Side == Blanc ? ((p & ~ColonneA) << 7) | ((p & ~ColonneH) << 9)
                         : ((p & ~ColonneA) >> 9) | ((p & ~ColonneH) >> 7);
}

// Both halves of a weight in one integer, the endgame one in the upper 16 bits,
// so that one addition adds both (each sum stays well inside 16 bits). Unsigned,
// so that the wrap of a negative half is defined.
constexpr uint32_t Paquet(int32_t mg, int32_t eg) {
    return static_cast<uint32_t>(mg) + (static_cast<uint32_t>(eg) << 16);
}

struct TPaquets {
    uint32_t Poids[NbPoids];
    uint32_t PieceCase[7][3][65];  // [type][side][square] material and piece square, white's view
};

constexpr int32_t DebutCases[7] = {0,          PCasesPion, PCasesCavalier, PCasesFou,
                                   PCasesTour, PCasesDame, PCasesRoi};

constexpr TPaquets ConstruirePaquets() {
    TPaquets t{};
    for (int32_t i = 0; i < NbPoids; ++i) t.Poids[i] = Paquet(Poids[i].Mg, Poids[i].Eg);
    for (int32_t type = Pion; type <= Roi; ++type)
        for (int32_t c = 1; c <= 64; ++c) {
            const TPoids& pb = Poids[DebutCases[type] + CasePliee<Blanc>(c)];
            const TPoids& pn = Poids[DebutCases[type] + CasePliee<Noir>(c)];
            const TPoids mat = type == Roi ? TPoids{0, 0} : Poids[PMateriel + type - 1];
            t.PieceCase[type][Blanc][c] = Paquet(mat.Mg + pb.Mg, mat.Eg + pb.Eg);
            t.PieceCase[type][Noir][c] = Paquet(-mat.Mg - pn.Mg, -mat.Eg - pn.Eg);
        }
    return t;
}

inline constexpr TPaquets Paquets = ConstruirePaquets();

// The fast sums, white's positive.
struct TSommes {
    uint32_t S = 0;
    template <int32_t Side>
    void Ajouter(int32_t i, int32_t n) {
        S += static_cast<uint32_t>(Side == Blanc ? n : -n) * Paquets.Poids[i];
    }
    template <int32_t Side>
    void PieceCase(int32_t type, int32_t c) {
        S += Paquets.PieceCase[type][Side][c];
    }
    int32_t Mg() const { return static_cast<int16_t>(static_cast<uint16_t>(S)); }
    int32_t Eg() const {
        return static_cast<int16_t>(static_cast<uint16_t>((S - static_cast<uint32_t>(Mg())) >> 16));
    }
};

// The trace: each weight's coefficient counted instead.
struct TCoefficients {
    TTraceEvaluation& T;
    template <int32_t Side>
    void Ajouter(int32_t i, int32_t n) {
        T.Coef[i] += Side == Blanc ? n : -n;
    }
    template <int32_t Side>
    void PieceCase(int32_t type, int32_t c) {
        if (type != Roi) Ajouter<Side>(PMateriel + type - 1, 1);
        Ajouter<Side>(DebutCases[type] + CasePliee<Side>(c), 1);
    }
};

// What several terms read: occupancy, the kings, and each side's attacks, filled
// by the pawn and mobility passes.
struct TCarte {
    uint64_t Occupees;
    int32_t Roi[3];               // [side] king square
    uint64_t Zone[3];             // [side] the king's square and its neighbours
    uint64_t AttaquesPions[3];    // [side]
    uint64_t AttaquesType[3][7];  // [side][type]
    uint64_t Attaques[3];         // [side] every attacked square
    int32_t AttaquesZone[3][7];   // [side][type] attacks on the other king's zone
    int32_t Attaquants[3];        // [side] pieces attacking the other king's zone
};

void PreparerCarte(const TBitboards& b, TCarte& k) {
    k.Occupees = Occupees(b);
    for (int32_t s = Blanc; s <= Noir; ++s) {
        k.Roi[s] = PremiereCase(b.Camp[s] & b.Types[Roi]);
        k.Zone[s] = Masques.Roi[k.Roi[s]] | Bit(k.Roi[s]);
        for (int32_t t = 0; t < 7; ++t) {
            k.AttaquesType[s][t] = 0;
            k.AttaquesZone[s][t] = 0;
        }
    }
    k.AttaquesPions[Blanc] = AttaquesPions<Blanc>(b.Types[Pion] & b.Camp[Blanc]);
    k.AttaquesPions[Noir] = AttaquesPions<Noir>(b.Types[Pion] & b.Camp[Noir]);
    for (int32_t s = Blanc; s <= Noir; ++s) {
        k.AttaquesType[s][Pion] = k.AttaquesPions[s];
        k.AttaquesType[s][Roi] = Masques.Roi[k.Roi[s]];
        k.Attaquants[s] = 0;
        k.Attaques[s] = k.AttaquesPions[s] | k.AttaquesType[s][Roi];
    }
}

// Material and piece squares, one table entry a piece.
template <int32_t Side, typename TAcc>
void MaterielEtCases(const TBitboards& b, TAcc& acc) {
    for (int32_t t = Pion; t <= Roi; ++t)
        for (uint64_t p = b.Camp[Side] & b.Types[t]; p != 0; p &= p - 1)
            acc.template PieceCase<Side>(t, PremiereCase(p));
}

// Mobility: squares reached that hold no own piece and no enemy pawn guards. The
// same pass records the attacks for the king safety and threat terms.
template <int32_t Side, typename TAcc>
void Mobilite(const TBitboards& b, TCarte& k, TAcc& acc) {
    constexpr int32_t o = Autre(Side);
    const uint64_t aire = ~b.Camp[Side] & ~k.AttaquesPions[o];
    const uint64_t zone = k.Zone[o];
    const auto noter = [&](int32_t type, int32_t debut, uint64_t a) {
        acc.template Ajouter<Side>(debut + Compte(a & aire), 1);
        k.AttaquesType[Side][type] |= a;
        const int32_t n = Compte(a & zone);
        k.AttaquesZone[Side][type] += n;
        k.Attaquants[Side] += n != 0;
    };
    for (uint64_t p = b.Camp[Side] & b.Types[Cavalier]; p != 0; p &= p - 1)
        noter(Cavalier, PMobiliteCavalier, Masques.Cavalier[PremiereCase(p)]);
    for (uint64_t p = b.Camp[Side] & b.Types[Fou]; p != 0; p &= p - 1)
        noter(Fou, PMobiliteFou, AttaquesFou(PremiereCase(p), k.Occupees));
    for (uint64_t p = b.Camp[Side] & b.Types[Tour]; p != 0; p &= p - 1)
        noter(Tour, PMobiliteTour, AttaquesTour(PremiereCase(p), k.Occupees));
    for (uint64_t p = b.Camp[Side] & b.Types[Dame]; p != 0; p &= p - 1) {
        const int32_t c = PremiereCase(p);
        noter(Dame, PMobiliteDame, AttaquesFou(c, k.Occupees) | AttaquesTour(c, k.Occupees));
    }
    for (int32_t t = Cavalier; t <= Dame; ++t) k.Attaques[Side] |= k.AttaquesType[Side][t];
}

// A passed pawn: by its rank, whether its way is clear, and how far each king
// stands from the square in front of it.
template <int32_t Side, typename TAcc>
void PionPasse(const TCarte& k, int32_t c, int32_t rang, TAcc& acc) {
    constexpr int32_t o = Autre(Side);
    acc.template Ajouter<Side>(PPionPasse + rang, 1);
    if ((MasquesPions.Devant[Side][c] & k.Occupees) == 0)
        acc.template Ajouter<Side>(PPasseLibre + rang, 1);
    const int32_t devant = Side == Blanc ? c + 8 : c - 8;
    acc.template Ajouter<Side>(PPasseRoiAmi + rang, Distance(k.Roi[Side], devant));
    acc.template Ajouter<Side>(PPasseRoiEnnemi + rang, Distance(k.Roi[o], devant));
}

template <int32_t Side, typename TAcc>
void StructurePions(const TBitboards& b, const TCarte& k, TAcc& acc) {
    constexpr int32_t o = Autre(Side);
    const uint64_t nous = b.Camp[Side] & b.Types[Pion];
    const uint64_t eux = b.Camp[o] & b.Types[Pion];
    for (uint64_t p = nous; p != 0; p &= p - 1) {
        const int32_t c = PremiereCase(p);
        const int32_t f = ColonneCase(c) - 1;
        const int32_t rang = RangRelatif<Side>(c);
        const bool isole = (nous & MasquesPions.Voisines[f]) == 0;
        if (isole) acc.template Ajouter<Side>(PPionIsole, 1);
        const bool derriere = (nous & MasquesPions.Devant[Side][c]) != 0;
        if (derriere) acc.template Ajouter<Side>(PPionDouble, 1);
        const uint64_t rangee = uint64_t{0xFF} << (8 * (RangeeCase(c) - 1));
        const bool cote = (nous & MasquesPions.Voisines[f] & rangee) != 0;
        const bool garde = (nous & Masques.PionAttaque[o][c]) != 0;
        if (cote || garde) acc.template Ajouter<Side>(PPionConnecte + rang, 1);
        const int32_t devant = Side == Blanc ? c + 8 : c - 8;
        if (!isole && (nous & MasquesPions.Soutien[Side][c]) == 0 &&
            (k.AttaquesPions[o] & Bit(devant)) != 0)
            acc.template Ajouter<Side>(PPionArriere, 1);
        if (!derriere && (eux & MasquesPions.Passage[Side][c]) == 0)
            PionPasse<Side>(k, c, rang, acc);
    }
}

// Attacks on the enemy king's zone, and the own pawns in front of the own king.
template <int32_t Side, typename TAcc>
void SecuriteRoi(const TBitboards& b, const TCarte& k, TAcc& acc) {
    for (int32_t t = Cavalier; t <= Dame; ++t)
        acc.template Ajouter<Side>(PAttaqueRoi + t - Cavalier, k.AttaquesZone[Side][t]);
    // Attackers together weigh more than one by one.
    acc.template Ajouter<Side>(PAttaquantsRoi + std::min(k.Attaquants[Side], 7), 1);
    const int32_t roi = k.Roi[Side];
    const int32_t f = ColonneCase(roi) - 1;
    const uint64_t devant =
        b.Camp[Side] & b.Types[Pion] & MasquesPions.RangsDevant[Side][RangRelatif<Side>(roi)];
    for (int32_t g = std::max(f - 1, 0); g <= std::min(f + 1, 7); ++g) {
        const uint64_t pions = devant & MasquesPions.Colonne[g];
        int32_t etat = 3;
        if (pions != 0) {
            const int32_t rang =
                RangRelatif<Side>(Side == Blanc ? PremiereCase(pions) : DerniereCase(pions));
            etat = std::min(rang, 3) - 1;
        }
        acc.template Ajouter<Side>(PAbri + etat, 1);
    }
}

template <int32_t Side, typename TAcc>
void Tours(const TBitboards& b, TAcc& acc) {
    const uint64_t nous = b.Camp[Side] & b.Types[Pion];
    for (uint64_t p = b.Camp[Side] & b.Types[Tour]; p != 0; p &= p - 1) {
        const uint64_t colonne = MasquesPions.Colonne[ColonneCase(PremiereCase(p)) - 1];
        if ((colonne & b.Types[Pion]) == 0)
            acc.template Ajouter<Side>(PTourOuverte, 1);
        else if ((colonne & nous) == 0)
            acc.template Ajouter<Side>(PTourSemiOuverte, 1);
    }
}

template <int32_t Side, typename TAcc>
void PaireFous(const TBitboards& b, TAcc& acc) {
    if (Compte(b.Camp[Side] & b.Types[Fou]) >= 2) acc.template Ajouter<Side>(PPaireFous, 1);
}

// Side's attacks on the other side's pieces.
template <int32_t Side, typename TAcc>
void Menaces(const TBitboards& b, const TCarte& k, TAcc& acc) {
    constexpr int32_t o = Autre(Side);
    const uint64_t pieces = b.Camp[o] & ~b.Types[Pion] & ~b.Types[Roi];
    const uint64_t lourdes = b.Camp[o] & (b.Types[Tour] | b.Types[Dame]);
    acc.template Ajouter<Side>(PMenacePion, Compte(k.AttaquesPions[Side] & pieces));
    acc.template Ajouter<Side>(
        PMenaceMineure,
        Compte((k.AttaquesType[Side][Cavalier] | k.AttaquesType[Side][Fou]) & lourdes));
    acc.template Ajouter<Side>(PMenaceTour,
                               Compte(k.AttaquesType[Side][Tour] & b.Camp[o] & b.Types[Dame]));
    acc.template Ajouter<Side>(PPieceEnPrise, Compte(pieces & k.Attaques[Side] & ~k.Attaques[o]));
}

template <typename TAcc>
void Termes(const TBitboards& b, int32_t trait, TAcc& acc) {
    TCarte k;
    PreparerCarte(b, k);
    MaterielEtCases<Blanc>(b, acc);
    MaterielEtCases<Noir>(b, acc);
    Mobilite<Blanc>(b, k, acc);
    Mobilite<Noir>(b, k, acc);
    StructurePions<Blanc>(b, k, acc);
    StructurePions<Noir>(b, k, acc);
    SecuriteRoi<Blanc>(b, k, acc);
    SecuriteRoi<Noir>(b, k, acc);
    Tours<Blanc>(b, acc);
    Tours<Noir>(b, acc);
    PaireFous<Blanc>(b, acc);
    PaireFous<Noir>(b, acc);
    Menaces<Blanc>(b, k, acc);
    Menaces<Noir>(b, k, acc);
    if (trait == Blanc)
        acc.template Ajouter<Blanc>(PTrait, 1);
    else
        acc.template Ajouter<Noir>(PTrait, 1);
}

int32_t Phase(const TBitboards& b) {
    int32_t phase = 0;
    for (int32_t t = Cavalier; t <= Dame; ++t) phase += PhaseType[t] * Compte(b.Types[t]);
    return std::min(phase, PhaseTotale);
}

int32_t MaterielPieces(const TBitboards& b, int32_t side) {
    int32_t v = 0;
    for (int32_t t = Cavalier; t <= Dame; ++t)
        v += ValeurType[t] * Compte(b.Camp[side] & b.Types[t]);
    return v;
}

// The endgame scale when fort is the side ahead: endings it can rarely win.
int32_t Echelle(const TBitboards& b, int32_t fort) {
    const int32_t faible = Autre(fort);
    if ((b.Camp[fort] & b.Types[Pion]) == 0) {
        const int32_t a = MaterielPieces(b, fort);
        if (a - MaterielPieces(b, faible) <= ValeurType[Fou])
            return a < ValeurType[Tour] ? EchelleSansPionsMineure : EchelleSansPionsPeuDeMateriel;
    }
    const uint64_t fousBlancs = b.Camp[Blanc] & b.Types[Fou];
    const uint64_t fousNoirs = b.Camp[Noir] & b.Types[Fou];
    if (Compte(fousBlancs) == 1 && Compte(fousNoirs) == 1 &&
        ((fousBlancs & CasesClaires) != 0) != ((fousNoirs & CasesClaires) != 0))
        return (b.Types[Cavalier] | b.Types[Tour] | b.Types[Dame]) == 0 ? EchelleFousOpposesSeuls
                                                                        : EchelleFousOpposes;
    return EchelleNormale;
}

}  // namespace

int32_t EvaluerModerne(const TPosition& pos) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    TSommes s;
    Termes(b, pos.Trait, s);
    const int32_t phase = Phase(b);
    // Only the scale of the side the endgame sum favours is used.
    const int32_t mg = s.Mg(), eg = s.Eg();
    const int32_t echelle = Echelle(b, eg > 0 ? Blanc : Noir);
    const int32_t v = MelangerPhases(mg, eg, phase, echelle, echelle);
    return pos.Trait == Blanc ? v : -v;
}

void TracerEvaluation(const TPosition& pos, TTraceEvaluation& t) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    for (int32_t& c : t.Coef) c = 0;
    TCoefficients coefs{t};
    Termes(b, pos.Trait, coefs);
    t.Phase = Phase(b);
    t.EchelleBlanc = Echelle(b, Blanc);
    t.EchelleNoir = Echelle(b, Noir);
}
