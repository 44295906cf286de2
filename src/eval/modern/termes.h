// The terms of the tapered evaluation: where each weight sits in the one table of
// weights (evaluation_poids.h), and the named sections the tuner prints it by.
#pragma once

#include <cstdint>

// A weight: its midgame and its endgame value, in centipawns.
struct TPoids {
    int32_t Mg;
    int32_t Eg;
};

// Piece-square tables are folded left to right: [relative rank 0..7][file a..d].
inline constexpr int32_t CasesPliees = 32;

enum TIndicePoids : int32_t {
    PMateriel = 0,               // [type - 1] pawn..queen
    PCasesPion = PMateriel + 5,  // [folded square]
    PCasesCavalier = PCasesPion + CasesPliees,
    PCasesFou = PCasesCavalier + CasesPliees,
    PCasesTour = PCasesFou + CasesPliees,
    PCasesDame = PCasesTour + CasesPliees,
    PCasesRoi = PCasesDame + CasesPliees,
    PMobiliteCavalier = PCasesRoi + CasesPliees,  // [squares reached 0..8]
    PMobiliteFou = PMobiliteCavalier + 9,         // [0..13]
    PMobiliteTour = PMobiliteFou + 14,            // [0..14]
    PMobiliteDame = PMobiliteTour + 15,           // [0..27]
    PPionPasse = PMobiliteDame + 28,              // [relative rank]
    PPasseLibre = PPionPasse + 8,                 // [relative rank] nothing on its way
    PPasseRoiAmi = PPasseLibre + 8,       // [relative rank] per square of own king's distance
    PPasseRoiEnnemi = PPasseRoiAmi + 8,   // [relative rank] per square of the enemy king's
    PPionConnecte = PPasseRoiEnnemi + 8,  // [relative rank] beside or guarded by a pawn
    PPionIsole = PPionConnecte + 8,
    PPionDouble = PPionIsole + 1,
    PPionArriere = PPionDouble + 1,
    PAttaqueRoi = PPionArriere + 1,    // [type - 2] per attacked square of the king zone
    PAttaquantsRoi = PAttaqueRoi + 4,  // [pieces attacking the king zone, 7 for 7 or more]
    PAbri = PAttaquantsRoi + 8,        // [own pawn on rank 2, 3, beyond, none] per file
    PTourOuverte = PAbri + 4,
    PTourSemiOuverte = PTourOuverte + 1,
    PPaireFous = PTourSemiOuverte + 1,
    PMenacePion = PPaireFous + 1,      // a pawn attacks a piece
    PMenaceMineure = PMenacePion + 1,  // a knight or bishop attacks a rook or queen
    PMenaceTour = PMenaceMineure + 1,  // a rook attacks a queen
    PPieceEnPrise = PMenaceTour + 1,   // a piece attacked and not defended
    PTrait = PPieceEnPrise + 1,        // the side to move
    NbPoids = PTrait + 1
};

// A named run of the table, printed as rows of Largeur weights.
struct TSectionPoids {
    const char* Nom;
    int32_t Debut;
    int32_t Nombre;
    int32_t Largeur;
};

inline constexpr TSectionPoids SectionsPoids[] = {
    {"PMateriel", PMateriel, 5, 5},
    {"PCasesPion", PCasesPion, CasesPliees, 4},
    {"PCasesCavalier", PCasesCavalier, CasesPliees, 4},
    {"PCasesFou", PCasesFou, CasesPliees, 4},
    {"PCasesTour", PCasesTour, CasesPliees, 4},
    {"PCasesDame", PCasesDame, CasesPliees, 4},
    {"PCasesRoi", PCasesRoi, CasesPliees, 4},
    {"PMobiliteCavalier", PMobiliteCavalier, 9, 5},
    {"PMobiliteFou", PMobiliteFou, 14, 5},
    {"PMobiliteTour", PMobiliteTour, 15, 5},
    {"PMobiliteDame", PMobiliteDame, 28, 5},
    {"PPionPasse", PPionPasse, 8, 4},
    {"PPasseLibre", PPasseLibre, 8, 4},
    {"PPasseRoiAmi", PPasseRoiAmi, 8, 4},
    {"PPasseRoiEnnemi", PPasseRoiEnnemi, 8, 4},
    {"PPionConnecte", PPionConnecte, 8, 4},
    {"PPionIsole", PPionIsole, 1, 1},
    {"PPionDouble", PPionDouble, 1, 1},
    {"PPionArriere", PPionArriere, 1, 1},
    {"PAttaqueRoi", PAttaqueRoi, 4, 4},
    {"PAttaquantsRoi", PAttaquantsRoi, 8, 4},
    {"PAbri", PAbri, 4, 4},
    {"PTourOuverte", PTourOuverte, 1, 1},
    {"PTourSemiOuverte", PTourSemiOuverte, 1, 1},
    {"PPaireFous", PPaireFous, 1, 1},
    {"PMenacePion", PMenacePion, 1, 1},
    {"PMenaceMineure", PMenaceMineure, 1, 1},
    {"PMenaceTour", PMenaceTour, 1, 1},
    {"PPieceEnPrise", PPieceEnPrise, 1, 1},
    {"PTrait", PTrait, 1, 1},
};

static_assert(
    [] {
        int32_t suivant = 0;
        for (const TSectionPoids& s : SectionsPoids) {
            if (s.Debut != suivant) return false;
            suivant += s.Nombre;
        }
        return suivant == NbPoids;
    }(),
    "the sections cover the table in order");

// Phase: what each piece type adds, and the midgame's full total.
inline constexpr int32_t PhaseType[7] = {0, 0, 1, 1, 2, 4, 0};
inline constexpr int32_t PhaseTotale = 24;

// Endgame scaling, in 64ths: fixed, not tuned.
inline constexpr int32_t EchelleNormale = 64;
inline constexpr int32_t EchelleFousOpposesSeuls = 32;  // bishops of opposite colours, pawns only
inline constexpr int32_t EchelleFousOpposes = 52;       // the same with other pieces
inline constexpr int32_t EchelleSansPionsPeuDeMateriel = 16;  // no pawns, less than a minor up
inline constexpr int32_t EchelleSansPionsMineure = 0;         // no pawns, a minor piece at most
