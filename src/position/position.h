// The position record: the board, its per-ply journal and key history, and the
// records shared by every subsystem. A position is a plain record that a thread
// can own and copy; the search's state and the transposition tables live apart.
//
// Arrays keep the engine's 1-based numbering (squares 1..64, pieces 1..32, plies
// 1..600, directions 1..9); slot 0 is unused padding unless a comment says otherwise.
#pragma once

#include <charconv>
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
    // Appends an integer in decimal.
    template <typename Entier>
    bool AjouterNombre(Entier valeur) {
        char tampon[24];
        const auto fin = std::to_chars(tampon, tampon + sizeof(tampon), valeur).ptr;
        return Ajouter(std::string_view(tampon, static_cast<size_t>(fin - tampon)));
    }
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
    uint32_t Decalage;       // byte offset in the position record of the 32-bit field changed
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

// A line of moves built by the main search.
struct TLigne {
    int32_t Longueur;                         // moves held
    TCoupLigne CoupsLigne[LongueurLigneMax];  // [0..100], the owning node's move first
};

// ---- The position ------------------------------------------------------------

// Everything a move changes, what taking it back needs, and the fixed tables
// the rules read. The journal's offsets are relative to the record itself, so a
// copy takes its own moves back.
struct TPosition {
    TRayon Rayons[65][10];                 // [square][direction 1..9] step and ray table
    TPiece Pieces[33];                     // [0..32] entry 0 is the empty piece, all zero
    int32_t Echiquier[65];                 // [square] piece number, 0 when empty
    char LettresPieces[7];                 // [type] 'P','N','B','R','Q','K'
    char LettresColonnes[9];               // [file] 'a'..'h'
    char ChiffresRangees[9];               // [rank] '1'..'8'
    TJournalCoup Journal[NbPlies + 1];     // [ply] changes made by the move played at that ply
    uint64_t HistoriqueCles[NbPlies + 1];  // [ply] key of the position at each ply
    TBitboards Bitboards[NbPlies + 2];     // [ply] bitboards, each made from the parent's
    uint64_t ClesPieces[33][65];           // [piece][square] random keys
    TListeCoups ListeCoups[NbPlies + 1];   // [ply] move list of each ply
    int32_t NbPieces[3];                   // [side] pieces on the board, kings included
    int32_t MobiliteMax[7];                // [type] mobility divisor
    int32_t Trait;                         // side to move
    int32_t Ply;                           // current ply, 1 at the start of a game
    int32_t RoquePetitBlanc;               // castling rights: 0 available, -1 lost
    int32_t RoqueGrandBlanc;
    int32_t RoquePetitNoir;
    int32_t RoqueGrandNoir;
    int32_t DemiCoups;       // plies since the last capture or pawn move
    int32_t PriseEnPassant;  // square passed over by a double step, -1 when none
    int32_t RoqueFaitBlanc;  // 1 once the side has castled
    int32_t RoqueFaitNoir;
    int32_t PaireFousBlanc;  // 1 while neither starting bishop is captured
    int32_t PaireFousNoir;
    uint64_t CleHachage;          // key of the current position
    uint64_t CleTrait;            // side-to-move key
    uint64_t CleRoquePetitBlanc;  // keys of the castling rights
    uint64_t CleRoqueGrandBlanc;
    uint64_t CleRoquePetitNoir;
    uint64_t CleRoqueGrandNoir;
    int32_t Materiel;          // white minus black, kings excluded
    int32_t NumeroCoupDepart;  // move number of the position at ply 1 (1, or a FEN's)
    // Chess960: 1 when a castling right of the position has its king or rook off
    // the standard squares; castling is then coded as the king moving onto its own
    // rook (Arrivee the rook's square), otherwise as the king's two-square step.
    // The castling rooks are always pieces 13 and 14 (29 and 30), queen side first.
    int32_t RoqueSurTour;
    uint64_t ClesRoqueDeBase[4];  // the four right keys with the rooks on the corners
};

// A zero-filled position with its fixed tables built; no position is set up
// (that is PositionInitiale). Null when the memory is not there. Without
// grandesPages it is on small pages, written only where used (a search's
// helper threads: dozens of them made at once).
TPosition* CreerPosition(bool grandesPages = true);
void DetruirePosition(TPosition* position);

// copie becomes p as far as the game goes: the fixed tables, the board, the
// counters and the per-ply records up to p's ply. The move lists are scratch
// space and are not copied, which keeps the copy small.
void CopierPosition(TPosition& copie, const TPosition& p);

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
