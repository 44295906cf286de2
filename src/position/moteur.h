// The engine object: every piece of state Skarvolin has lives in one TSkarvolin,
// created once on the heap and handed to every operation.
//
// Arrays keep the engine's 1-based numbering (squares 1..64, pieces 1..32, plies
// 1..600, directions 1..9); slot 0 is unused padding unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/plateforme.h"

// ---- Sizes and fixed values -------------------------------------------------

inline constexpr int32_t NbPlies = 600;           // per-ply arrays hold plies 1..600
inline constexpr int32_t PlyMaximum = 590;        // no move from outside at or past this ply
inline constexpr int32_t NbCoupsMax = 323;        // capacity of one move list
inline constexpr int32_t NbEcrituresMax = 24;     // capacity of one journal record
inline constexpr int32_t LongueurLigneMax = 101;  // moves in one search line
inline constexpr int32_t TailleTables = 3145728;  // index modulus of the transposition tables
inline constexpr int32_t NbEntreesTable = TailleTables + 1;

inline constexpr int32_t Blanc = 1;
inline constexpr int32_t Noir = 2;

inline constexpr int32_t Pion = 1;
inline constexpr int32_t Cavalier = 2;
inline constexpr int32_t Fou = 3;
inline constexpr int32_t Tour = 4;
inline constexpr int32_t Dame = 5;
inline constexpr int32_t Roi = 6;

// [type] material value of a piece of each type (the king counts for nothing).
inline constexpr int32_t ValeurType[7] = {0, 100, 325, 325, 500, 975, 0};
// [type] divisor of the mobility term (the most squares a piece of the type reaches).
inline constexpr int32_t DiviseurMobilite[7] = {0, 3, 8, 13, 14, 27, 8};

inline constexpr int32_t RoiBlanc = 16;
inline constexpr int32_t RoiNoir = 32;

inline constexpr int32_t AucuneCase = -1;
inline constexpr int32_t AucunePromotion = -1;

inline constexpr uint8_t BorneExacte = 0;
inline constexpr uint8_t BorneSuperieure = 1;  // true score is at most Score
inline constexpr uint8_t BorneInferieure = 2;  // true score is at least Score

inline constexpr uint64_t CleVide = ~uint64_t{0};  // key of an empty table slot

// ---- Fixed-capacity text ----------------------------------------------------

// A short text held inline: the engine never allocates for its move texts.
// Appends that would not fit are dropped whole, so the buffer is never overrun.
template <int32_t Capacite>
struct TTexte {
    int32_t Longueur;        // bytes in use
    char Car[Capacite + 1];  // the bytes, NUL after the last

    void Vider() {
        Longueur = 0;
        Car[0] = 0;
    }
    bool Ajouter(std::string_view s) {
        if (s.size() > static_cast<size_t>(Capacite - Longueur)) return false;
        if (s.empty()) return true;  // an empty view may have no bytes at all
        std::memcpy(Car + Longueur, s.data(), s.size());
        Longueur += static_cast<int32_t>(s.size());
        Car[Longueur] = 0;
        return true;
    }
    bool Ajouter(char c) { return Ajouter(std::string_view(&c, 1)); }
    void Affecter(std::string_view s) {
        Vider();
        Ajouter(s);
    }
    std::string_view Vue() const { return std::string_view(Car, static_cast<size_t>(Longueur)); }
    bool EstVide() const { return Longueur == 0; }
};

using TTexteCoup = TTexte<7>;       // e7e8q
using TTexteLigne = TTexte<520>;    // 101 moves of "e2e4 "
using TTextePartie = TTexte<8192>;  // the game's moves since the last new game

// ---- Record types -----------------------------------------------------------

// What lies in one direction from one square.
struct TRayon {
    int32_t Nombre;       // squares listed in Cases
    int32_t Cases[10];    // [1..9] the squares, nearest first; 0 past Nombre
    int32_t Atteint[65];  // [1..64] 1 where the square is listed in Cases
};

// One piece; a piece keeps its number for the whole game.
struct TPiece {
    int32_t Emplacement;  // square, -1 once captured, 0 in entry 0
    int32_t Type;         // 0..6, changes on promotion
    int32_t Valeur;       // material value, changes on promotion
};

// The position as sets of squares (bit c - 1 for square c), one record per ply,
// with the sums the evaluation keeps up to date.
struct TBitboards {
    uint64_t Camp[3];      // [side] squares of that side's pieces
    uint64_t Types[7];     // [type] squares of the pieces of that type, both sides
    int32_t Positions[3];  // [side] piece-square values summed over the side's pieces
};

// One recorded change, replayed to take a move back.
struct TEcriture {
    uint32_t Decalage;       // byte offset in the engine object of the 32-bit field changed
    int32_t AncienneValeur;  // its value before the change
};

// Everything one move changed.
struct TJournalCoup {
    int32_t NbEcritures;                      // entries in use, 0 when empty
    TEcriture Ecritures[NbEcrituresMax + 1];  // [1..24] in the order they were made
};

// One entry of a move list.
struct TEntreeCoup {
    int32_t Piece;      // moving piece 1..32; its square is read from Pieces
    int32_t Arrivee;    // target square (the king's for castling)
    int32_t Prise;      // 1 when the move captures (full generator only)
    int32_t Promotion;  // 2..5, or -1
    int32_t Score;      // ordering score
};

// The moves of one ply.
struct TListeCoups {
    int32_t NbCoups;                    // entries in use
    TEntreeCoup Coups[NbCoupsMax + 1];  // [1..323]
};

// A move remembered outside a move list; -1 everywhere stands for none.
struct TCoupMemorise {
    int32_t Piece;
    int32_t Arrivee;
    int32_t Promotion;
};

// One move of a search line.
struct TCoupLigne {
    int32_t Piece;
    int32_t Arrivee;
    int32_t Promotion;
    int32_t Depart;  // the square the piece moved from
};

// How the budget of a search counts.
enum class TModeTemps : int32_t {
    Partie,     // a game's clock: the budget, and the 7x rule in 64 bits between iterations
    Essai,      // the console's "test": the same rule in plain 32-bit arithmetic
    TempsFixe,  // a fixed time per move: the budget alone ends the search
    SansChrono  // no budget: a limit, a stop or the last iteration ends the search
};

// What one search may spend, filled by the front end before each search.
struct TLimites {
    TModeTemps Mode;
    uint32_t TempsAlloue;   // budget in ms, counted from the search's start (not SansChrono)
    int32_t Profondeur;     // the last iteration, 0 for none
    uint64_t Noeuds;        // nodes of the whole search, 0 for no limit
    int32_t NbCoupsRacine;  // root moves the search is restricted to, 0 for all
    TCoupMemorise CoupsRacine[NbCoupsMax + 1];  // [1..NbCoupsRacine]
};

// The tick source of the search: PlateformeTicks, or a scripted clock in tests.
using THorloge = uint32_t (*)();

// What the search writes through and asks whether to stop (search/canal.h).
struct TCanal;

// A line of moves built by the main search; not part of the engine object.
struct TLigne {
    int32_t Longueur;                         // moves held
    TCoupLigne CoupsLigne[LongueurLigneMax];  // [0..100], the owning node's move first
};

// One transposition-table slot, packed into 16 bytes.
#pragma pack(push, 1)
struct EntreeHachage {
    uint64_t Cle;        // key of the stored position; all ones when empty
    int16_t Profondeur;  // remaining depth of the score (main table only)
    uint8_t Borne;       // BorneExacte, BorneSuperieure or BorneInferieure
    int16_t Score;       // score for the side to move there
    int8_t Piece;        // moving piece of the stored move, -1 for none
    int8_t Arrivee;      // target square of the stored move
    int8_t Promotion;    // promotion type of the stored move, -1 for none
};
#pragma pack(pop)
static_assert(sizeof(EntreeHachage) == 16, "a table slot must stay 16 bytes");

// ---- The engine object ------------------------------------------------------

struct TSkarvolin {
    TRayon Rayons[65][10];                   // [square][direction 1..9] step and ray table
    TPiece Pieces[33];                       // [0..32] entry 0 is the empty piece, all zero
    int32_t Echiquier[65];                   // [square] piece number, 0 when empty
    char LettresPieces[7];                   // [type] 'P','N','B','R','Q','K'
    char LettresColonnes[9];                 // [file] 'a'..'h'
    char ChiffresRangees[9];                 // [rank] '1'..'8'
    TJournalCoup Journal[NbPlies + 1];       // [ply] changes made by the move played at that ply
    uint64_t HistoriqueCles[NbPlies + 1];    // [ply] key of the position at each ply
    TBitboards Bitboards[NbPlies + 2];       // [ply] bitboards, each made from the parent's
    uint64_t ClesPieces[33][65];             // [piece][square] random keys
    TListeCoups ListeCoups[NbPlies + 1];     // [ply] move list of each ply
    TTexteCoup TexteLigne[NbPlies + 1];      // [ply] text of the move being searched
    TCoupMemorise CoupsTueurs[NbPlies + 1];  // [ply] last move that cut there
    TCoupMemorise CoupHachage;               // move of the last matching main-table probe
    TCoupMemorise CoupHachageQ;              // move of the last quiescence-table probe
    TCoupMemorise LignePrincipale[NbPlies + 1];   // [ply] best line of the last kept iteration
    int32_t NbPieces[3];                          // [side] pieces on the board, kings included
    int32_t MobiliteMax[7];                       // [type] mobility divisor
    EntreeHachage TableHachage[NbEntreesTable];   // [0..3145728] main table
    EntreeHachage TableHachageQ[NbEntreesTable];  // [0..3145728] quiescence table
    TTextePartie DerniereChaineMouvement;         // moves applied since the last new game
    int32_t Trait;                                // side to move
    int32_t Ply;                                  // current ply, 1 at the start of a game
    int32_t RoquePetitBlanc;                      // castling rights: 0 available, -1 lost
    int32_t RoqueGrandBlanc;
    int32_t RoquePetitNoir;
    int32_t RoqueGrandNoir;
    int32_t DemiCoups;       // plies since the last capture or pawn move
    int32_t PriseEnPassant;  // square passed over by a double step, -1 when none
    int32_t RoqueFaitBlanc;  // 1 once the side has castled
    int32_t RoqueFaitNoir;
    int32_t PaireFousBlanc;  // 1 while neither starting bishop is captured
    int32_t PaireFousNoir;
    uint64_t NbNoeuds;                // nodes entered in the current iteration
    int32_t PlyRacine;                // Ply at the root of the search
    int32_t ProfondeurIteration;      // depth of the current iteration
    int32_t ProfondeurSelective;      // deepest quiescence ply below the root
    int32_t LimiteLignePrincipale;    // last ply at which ordering reads LignePrincipale
    TTexteLigne TexteMeilleureLigne;  // line text of the last root report
    uint64_t CleHachage;              // key of the current position
    uint64_t CleTrait;                // side-to-move key
    uint64_t CleRoquePetitBlanc;      // keys of the castling rights
    uint64_t CleRoqueGrandBlanc;
    uint64_t CleRoquePetitNoir;
    uint64_t CleRoqueGrandNoir;
    int32_t Materiel;    // white minus black, kings excluded
    int32_t TempsBlanc;  // clocks of "go", in ms
    int32_t TempsNoir;
    int32_t IncrementBlanc;
    int32_t IncrementNoir;
    uint32_t TopDepart;              // tick at the start of the search
    uint32_t TempsAlloue;            // budget of the search in ms
    uint32_t TopChrono;              // tick from which the budget counts
    bool RechercheActive;            // false once the clock has stopped the search
    const TCanal* Canal;             // where the search reports, and asks whether to stop
    TLigne* LigneQuiescence;         // line handed on by a quiescence node in check
    uint64_t NbEntreesRemplies;      // main-table slots filled since the last new game
    TLigne LigneQuiescenceStockage;  // the record LigneQuiescence designates
    int32_t ProfondeurLimite;        // 0 in play; tools and tests may cap the depth
    int32_t NumeroCoupDepart;        // move number of the position at ply 1 (1, or a FEN's)
    TLimites Limites;                // what the current search may spend
    THorloge Horloge;                // the search's tick source
    uint64_t NbNoeudsPrecedents;     // nodes of the finished iterations of the current search
    uint64_t NbEntreesEnService;     // slots of each transposition table in use (the modulus)
};

// Creates the one engine object: zero-filled, then its tables and keys built.
// No position is set up (that is NouvellePartie).
TSkarvolin* CreerSkarvolin();
void DetruireSkarvolin(TSkarvolin* moteur);

// ---- Square helpers ---------------------------------------------------------

constexpr int32_t Colonne(int32_t c) {
    const int32_t r = c % 8;
    return r == 0 ? 8 : r;
}
constexpr int32_t Rangee(int32_t c) {
    return (c + 7) / 8;
}

inline bool EstBlanche(int32_t piece) {
    return piece >= 1 && piece <= 16;
}
inline bool EstNoire(int32_t piece) {
    return piece > 16;
}
