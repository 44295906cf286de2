/*
 * Turns FEN text into a playable position and computes a position's hash key from nothing but its
 * stored fields. Parsing runs in stages: the fields are split, the board is read into a list of
 * placements, each placement is given one of the 32 fixed piece numbers, and only then is the
 * position written. The numbers tie the stages together, because castling rights, bishop pairs,
 * piece counts and the key are all looked up by number. The key is computed near the end, since it
 * reads the pieces, the side and the rights just stored.
 */
#include "fen.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "position/attaques.h"
#include "position/notation.h"

namespace {

// Indexed by piece type. These values go into each piece's Valeur and from there into the Materiel
// balance.
constexpr int32_t ValeurType[7] = {0, 100, 325, 325, 500, 975, 0};

// Folds case, so the colour has to be read separately from the letter. 0 means the letter is no
// piece, which the board loop uses to reject it. The cast matters because tolower is undefined for
// negative char values.
int32_t TypeDeLettre(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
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

// The fixed numbers a side's pieces of one type take first (white numbering;
// black adds 16). Rooks: 13 is the queen-side one.
std::vector<int32_t> NumerosDeType(int32_t type) {
    switch (type) {
        case Pion:
            return {1, 2, 3, 4, 5, 6, 7, 8};
        case Cavalier:
            return {9, 10};
        case Fou:
            return {11, 12};
        case Tour:
            return {13, 14};
        case Dame:
            return {15};
        case Roi:
            return {16};
        default:
            return {};
    }
}

// A piece as read from the board field, before it has a number. Case runs from 1 (a1) to 64 (h8).
struct TPlacement {
    int32_t Case, Type;
    bool Blanc;
};

}  // namespace

uint64_t CleCalculee(const TSkarvolin& m) {
    uint64_t cle = 0;
    for (int32_t n = 1; n <= 32; ++n) {
        const int32_t c = m.Pieces[n].Emplacement;
        // Pieces off the board hold -1, which must not be used as an index into the keys.
        if (c > 0) cle ^= m.ClesPieces[n][c];
    }
    if (m.Trait == Noir) cle ^= m.CleTrait;
    // A right's key goes in when the right is lost (-1), not while it is held. With white to move
    // and all four rights intact, the key is made of piece keys alone. The en passant square takes
    // no part.
    if (m.RoquePetitBlanc == -1) cle ^= m.CleRoquePetitBlanc;
    if (m.RoqueGrandBlanc == -1) cle ^= m.CleRoqueGrandBlanc;
    if (m.RoquePetitNoir == -1) cle ^= m.CleRoquePetitNoir;
    if (m.RoqueGrandNoir == -1) cle ^= m.CleRoqueGrandNoir;
    return cle;
}

bool ChargerFen(TSkarvolin& m, std::string_view fen, std::string& erreur) {
    std::istringstream flux{std::string(fen)};
    std::string placement, trait, roques = "-", passant = "-";
    int32_t demiCoups = 0;
    flux >> placement >> trait;
    if (placement.empty() || trait.empty()) {
        erreur = "FEN incomplete: board and side to move are needed";
        return false;
    }
    // Fields left out keep their defaults of "-", so a board and a side are enough. The move
    // number after the halfmove clock is not read.
    flux >> roques >> passant;
    // A failed read can leave the largest int32_t in demiCoups when the number overflows, so it is
    // put back to 0.
    if (!(flux >> demiCoups)) demiCoups = 0;

    // The board, rank 8 first.
    std::vector<TPlacement> pieces;
    int32_t rangee = 8, colonne = 1;
    for (char c : placement) {
        if (c == '/') {
            // A slash is valid only after a full rank, when colonne has reached 9, and never after
            // rank 1, which would open a ninth rank.
            if (colonne != 9 || rangee == 1) {
                erreur = "FEN board: each rank must hold 8 squares";
                return false;
            }
            --rangee;
            colonne = 1;
        } else if (c >= '1' && c <= '8') {
            colonne += c - '0';
        } else if (TypeDeLettre(c) != 0) {
            if (colonne > 8) {
                erreur = "FEN board: a rank holds more than 8 squares";
                return false;
            }
            const int32_t type = TypeDeLettre(c);
            // Squares count along the ranks from a1: e1 is 5 + 8 * 0 = 5 and e8 is 5 + 8 * 7 = 61.
            const int32_t caseDe = colonne + 8 * (rangee - 1);
            if (type == Pion && (rangee == 1 || rangee == 8)) {
                erreur = "FEN board: a pawn on its first or last rank";
                return false;
            }
            pieces.push_back({caseDe, type, std::isupper(static_cast<unsigned char>(c)) != 0});
            ++colonne;
        } else {
            erreur = std::string("FEN board: unknown character '") + c + "'";
            return false;
        }
        // Catches a digit that runs past the rank: "pppp5" gives 1 + 4 + 5 = 10. Exactly 9 is a
        // full rank.
        if (colonne > 9) {
            erreur = "FEN board: a rank holds more than 8 squares";
            return false;
        }
    }
    if (rangee != 1 || colonne != 9) {
        erreur = "FEN board: 8 ranks of 8 squares are needed";
        return false;
    }
    if (trait != "w" && trait != "b") {
        erreur = "FEN side to move must be w or b";
        return false;
    }
    for (char c : roques)
        if (roques != "-" && c != 'K' && c != 'Q' && c != 'k' && c != 'q') {
            erreur = "FEN castling field: only KQkq or -";
            return false;
        }
    int32_t ep = -1;
    if (passant != "-") {
        ep = TexteVersCase(passant);
        if (ep == -1 || (Rangee(ep) != 3 && Rangee(ep) != 6)) {
            erreur = "FEN en passant square must be - or a square on rank 3 or 6";
            return false;
        }
    }
    if (demiCoups < 0) {
        erreur = "FEN halfmove clock must not be negative";
        return false;
    }

    // Numbering: starting numbers first (a1/a8 rook takes 13/29), then free pawn
    // numbers for the extra pieces, as if they had been promoted.
    TPiece table[33] = {};
    for (int32_t n = 1; n <= 32; ++n) {
        const int32_t base = n > 16 ? n - 16 : n;
        int32_t type = Pion;
        if (base >= 9)
            type = base <= 10   ? Cavalier
                   : base <= 12 ? Fou
                   : base <= 14 ? Tour
                   : base == 15 ? Dame
                                : Roi;
        // Each number starts off the board with its usual type and value, and keeps them if no
        // piece claims it.
        table[n] = TPiece{-1, type, ValeurType[type]};
    }
    bool pris[33] = {};
    std::vector<bool> numerote(pieces.size(), false);
    // Gives number n to piece i. Both marks are needed: pris stops a number being used twice,
    // numerote stops a piece being placed twice.
    const auto prendre = [&](size_t i, int32_t n) {
        pris[n] = true;
        numerote[i] = true;
        table[n] = TPiece{pieces[i].Case, pieces[i].Type, ValeurType[pieces[i].Type]};
    };
    // 1. Rooks on their corners take their corner's number (13 and 29 queen side).
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TPlacement& p = pieces[i];
        if (p.Type != Tour) continue;
        const int32_t decalage = p.Blanc ? 0 : 16;
        if (p.Case == (p.Blanc ? 1 : 57)) prendre(i, 13 + decalage);
        if (p.Case == (p.Blanc ? 8 : 64)) prendre(i, 14 + decalage);
    }
    // 2. Every other piece takes the first free number of its type.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (numerote[i]) continue;
        const int32_t decalage = pieces[i].Blanc ? 0 : 16;
        for (int32_t n : NumerosDeType(pieces[i].Type))
            if (!pris[n + decalage]) {
                prendre(i, n + decalage);
                break;
            }
    }
    // 3. Extra pieces take a free pawn number, as if they had been promoted.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (numerote[i]) continue;
        const int32_t decalage = pieces[i].Blanc ? 0 : 16;
        // The number keeps the piece's real type: with seven pawns and two queens, the second
        // queen becomes number 8. A second king is refused here, as is a ninth pawn, which finds 1
        // to 8 taken.
        for (int32_t n = 1; n <= 8 && !numerote[i]; ++n)
            if (!pris[n + decalage] && pieces[i].Type != Roi) prendre(i, n + decalage);
        if (!numerote[i]) {
            erreur = "FEN board: too many pieces for one side";
            return false;
        }
    }
    if (!pris[16] || !pris[32]) {
        erreur = "FEN board: each side needs exactly one king";
        return false;
    }

    // Everything checked: write the position.
    for (int32_t n = 0; n <= 32; ++n) m.Pieces[n] = table[n];
    for (int32_t c = 1; c <= 64; ++c) m.Echiquier[c] = 0;
    for (int32_t n = 1; n <= 32; ++n)
        if (m.Pieces[n].Emplacement > 0) m.Echiquier[m.Pieces[n].Emplacement] = n;
    for (int32_t p = 1; p <= NbPlies; ++p) m.Journal[p].NbEcritures = 0;
    m.DerniereChaineMouvement.Vider();
    m.Trait = trait == "w" ? Blanc : Noir;
    m.Ply = 1;
    // Answers 0 for a right held and -1 for one lost. A letter in the FEN is not enough: 'K' also
    // needs king 16 on 5 (e1) and rook 14 on 8 (h1), otherwise the right is dropped without an
    // error.
    const auto droit = [&](char lettre, int32_t roi, int32_t caseRoi, int32_t tour,
                           int32_t caseTour) {
        const bool garde = roques.find(lettre) != std::string::npos &&
                           m.Pieces[roi].Emplacement == caseRoi &&
                           m.Pieces[tour].Emplacement == caseTour;
        return garde ? 0 : -1;
    };
    m.RoquePetitBlanc = droit('K', 16, 5, 14, 8);
    m.RoqueGrandBlanc = droit('Q', 16, 5, 13, 1);
    m.RoquePetitNoir = droit('k', 32, 61, 30, 64);
    m.RoqueGrandNoir = droit('q', 32, 61, 29, 57);
    m.NbPieces[Blanc] = m.NbPieces[Noir] = 0;
    m.Materiel = 0;
    for (int32_t n = 1; n <= 32; ++n) {
        if (m.Pieces[n].Emplacement == -1) continue;
        ++m.NbPieces[n <= 16 ? Blanc : Noir];
        // White counts positive and black negative, so the balance is from white's view.
        m.Materiel += n <= 16 ? m.Pieces[n].Valeur : -m.Pieces[n].Valeur;
    }
    m.DemiCoups = demiCoups;
    m.PriseEnPassant = ep;
    m.RoqueFaitBlanc = m.RoqueFaitNoir = 0;
    // Looks only at the bishops' own numbers, so a bishop placed under a pawn number does not
    // count towards the pair.
    m.PaireFousBlanc = m.Pieces[11].Emplacement != -1 && m.Pieces[12].Emplacement != -1;
    m.PaireFousNoir = m.Pieces[27].Emplacement != -1 && m.Pieces[28].Emplacement != -1;
    m.CleHachage = CleCalculee(m);
    m.HistoriqueCles[1] = m.CleHachage;
    // 3 - Trait is the other side. If its king is attacked, the side to move could capture it.
    if (RoiEnEchec(m, 3 - m.Trait)) {
        erreur = "FEN position: the side not to move is in check";
        return false;
    }
    return true;
}
