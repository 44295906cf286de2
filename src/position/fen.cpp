#include "position/fen.h"

#include <cstdio>

#include "position/attaques.h"
#include "position/bitboards.h"
#include "position/notation.h"

namespace {

// The fields of a FEN, split on blanks; at most six are read.
struct TChampsFen {
    int32_t Nombre;
    std::string_view Champs[6];
};

// False when the text has more than six fields.
bool Decouper(std::string_view texte, TChampsFen& f) {
    f.Nombre = 0;
    size_t i = 0;
    for (;;) {
        while (i < texte.size() && texte[i] == ' ') ++i;
        if (i == texte.size()) return true;
        size_t fin = i;
        while (fin < texte.size() && texte[fin] != ' ') ++fin;
        // Tested only once another field has begun, so blanks after the sixth field are accepted.
        if (f.Nombre == 6) return false;
        f.Champs[f.Nombre++] = texte.substr(i, fin - i);
        i = fin;
    }
}

// A non-negative decimal number of at most nine digits, or -1.
int32_t Naturel(std::string_view texte) {
    // Nine digits at most keep the result at 999999999, within int32_t; a sign is refused like any
    // other non-digit.
    if (texte.empty() || texte.size() > 9) return -1;
    int32_t n = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The white numbers a type takes first (black adds 16), 0 past the last; the
// queen-side rook is 13.
constexpr int32_t NumerosDeType[7][9] = {
    {0}, {1, 2, 3, 4, 5, 6, 7, 8, 0}, {9, 10, 0}, {11, 12, 0}, {13, 14, 0}, {15, 0}, {16, 0},
};

// The type piece number n has in the starting position.
constexpr int32_t TypeDeNumero(int32_t n) {
    const int32_t base = n > 16 ? n - 16 : n;
    if (base <= 8) return Pion;
    if (base <= 10) return Cavalier;
    if (base <= 12) return Fou;
    if (base <= 14) return Tour;
    return base == 15 ? Dame : Roi;
}

struct TPlacement {
    int32_t Case, Type;
    bool Blanc;
    bool Numerote;
};

// The pieces of a placement field, rank 8 first; the empty text or what is wrong.
std::string_view LirePlacement(std::string_view champ, TPlacement* pieces, int32_t& nombre) {
    nombre = 0;
    // colonne is the next square to fill, so 9 means a full rank.
    int32_t rangee = 8, colonne = 1;
    for (const char c : champ) {
        if (c == '/') {
            if (colonne != 9 || rangee == 1) return "each rank must hold 8 squares";
            --rangee;
            colonne = 1;
        } else if (c >= '1' && c <= '8') {
            colonne += c - '0';
            if (colonne > 9) return "a rank holds more than 8 squares";
        } else if (const int32_t type = TypeDeLettre(c); type != 0) {
            if (colonne > 8) return "a rank holds more than 8 squares";
            if (type == Pion && (rangee == 1 || rangee == 8))
                return "a pawn on the first or last rank";
            if (nombre == 32) return "more than 32 pieces";
            // Upper-case letters come before 'a' and are White's; column 5 on rank 8 is square 5 +
            // 56 = 61.
            pieces[nombre++] = TPlacement{colonne + 8 * (rangee - 1), type, c < 'a', false};
            ++colonne;
        } else {
            return "unknown character in the placement";
        }
    }
    if (rangee != 1 || colonne != 9) return "8 ranks of 8 squares are needed";
    return {};
}

// Gives every piece its number: rooks on their corners the corner's number, every
// other piece the first free number of its type, extra pieces a free pawn number
// as if they had been promoted. The empty text, or what is wrong.
std::string_view Numeroter(TPlacement* pieces, int32_t nombre, TPiece* table,
                           const int32_t* toursRoque) {
    for (int32_t n = 1; n <= 32; ++n) {
        const int32_t type = TypeDeNumero(n);
        table[n] = TPiece{-1, type, ValeurType[type]};
    }
    table[0] = TPiece{0, 0, 0};
    bool pris[33] = {};
    int32_t rois[3] = {0, 0, 0};
    const auto prendre = [&](TPlacement& p, int32_t n) {
        pris[n] = true;
        p.Numerote = true;
        table[n] = TPiece{p.Case, p.Type, ValeurType[p.Type]};
    };
    for (int32_t i = 0; i < nombre; ++i) {
        if (pieces[i].Type == Roi) ++rois[pieces[i].Blanc ? Blanc : Noir];
    }
    if (rois[Blanc] != 1 || rois[Noir] != 1) return "each side needs exactly one king";
    // Rooks with a castling right first (13 and 14, 29 and 30), then the corners'.
    for (int32_t i = 0; i < nombre; ++i) {
        TPlacement& p = pieces[i];
        if (p.Type != Tour) continue;
        for (int32_t n = 13; n <= 30; ++n) {
            if (toursRoque[n] == p.Case && EstBlanche(n) == p.Blanc) prendre(p, n);
        }
    }
    for (int32_t i = 0; i < nombre; ++i) {
        TPlacement& p = pieces[i];
        if (p.Type != Tour || p.Numerote) continue;
        const int32_t decalage = p.Blanc ? 0 : 16;
        if (p.Case == (p.Blanc ? 1 : 57) && !pris[13 + decalage]) prendre(p, 13 + decalage);
        if (p.Case == (p.Blanc ? 8 : 64) && !pris[14 + decalage]) prendre(p, 14 + decalage);
    }
    for (int32_t i = 0; i < nombre; ++i) {
        TPlacement& p = pieces[i];
        if (p.Numerote) continue;
        const int32_t decalage = p.Blanc ? 0 : 16;
        for (const int32_t* n = NumerosDeType[p.Type]; *n != 0; ++n) {
            if (!pris[*n + decalage]) {
                prendre(p, *n + decalage);
                break;
            }
        }
    }
    for (int32_t i = 0; i < nombre; ++i) {
        TPlacement& p = pieces[i];
        if (p.Numerote) continue;
        const int32_t decalage = p.Blanc ? 0 : 16;
        for (int32_t n = 1; n <= 8 && !p.Numerote; ++n) {
            if (!pris[n + decalage]) prendre(p, n + decalage);
        }
        if (!p.Numerote) return "too many pieces for one side";
    }
    return {};
}

// The castling rights of a Chess960 reading: Shredder-FEN (the rooks' files,
// HAha) or X-FEN (KQkq for the outermost rook on that side, a file letter for
// an inner one). Each right's rook square goes in toursRoque[13, 14, 29, 30],
// 0 for none. K, Q, k and q with no king on the first rank or no rook on that
// side name no right, as in a standard FEN; a file letter must name a rook.
std::string_view LireRoques960(std::string_view champ, const TPlacement* pieces, int32_t nombre,
                               int32_t* toursRoque) {
    if (champ == "-") return {};
    int32_t caseRoi[3] = {0, 0, 0};
    int32_t occupant[65] = {};  // 1 white rook, 2 black rook, 0 anything else
    for (int32_t i = 0; i < nombre; ++i) {
        if (pieces[i].Type == Roi) caseRoi[pieces[i].Blanc ? Blanc : Noir] = pieces[i].Case;
        if (pieces[i].Type == Tour) occupant[pieces[i].Case] = pieces[i].Blanc ? Blanc : Noir;
    }
    int32_t droits[3] = {0, 0, 0};
    for (const char lettre : champ) {
        const bool blanc = lettre >= 'A' && lettre <= 'Z';
        const int32_t side = blanc ? Blanc : Noir;
        const char l = static_cast<char>(lettre | 0x20);
        const int32_t premiere = blanc ? 0 : 56;
        const int32_t roi = caseRoi[side];
        const bool roiEnPlace = roi > premiere && roi <= premiere + 8;
        int32_t tour = 0;
        if (l == 'k' || l == 'q') {
            if (!roiEnPlace) continue;
            const int32_t pas = l == 'k' ? 1 : -1;
            for (int32_t c = roi + pas; c > premiere && c <= premiere + 8; c += pas)
                if (occupant[c] == side) tour = c;
            if (tour == 0) continue;
        } else if (l >= 'a' && l <= 'h') {
            tour = premiere + (l - 'a' + 1);
            if (occupant[tour] != side) return "a castling right with no rook on its file";
            if (!roiEnPlace || roi == tour)
                return "a castling right with no king on the first rank between the rooks";
        } else {
            return "unknown letter in the castling rights";
        }
        if (++droits[side] > 2) return "more than two castling rights for a side";
        const int32_t numero = (tour > roi ? 14 : 13) + (blanc ? 0 : 16);
        if (toursRoque[numero] != 0 && toursRoque[numero] != tour)
            return "two castling rights on one side of the king";
        toursRoque[numero] = tour;
    }
    return {};
}

// A right's key: the corner rook's, or for a rook on another file that key mixed
// with the file, so that rights of different rooks make different positions.
uint64_t CleDeDroit(const TPosition& pos, int32_t indice, int32_t caseTour) {
    const uint64_t base = pos.ClesRoqueDeBase[indice];
    const int32_t coin = indice % 2 == 0 ? 8 : 1;
    if (caseTour == 0 || ColonneCase(caseTour) == coin) return base;
    uint64_t z = base + 0x9E3779B97F4A7C15u * static_cast<uint64_t>(ColonneCase(caseTour));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

}  // namespace

// Must follow the same convention as JouerCoup: a right's key is folded in when the right is lost,
// not held, and the side key when Black is to move. The en passant square is not part of the key.
uint64_t CleCalculee(const TPosition& pos) {
    uint64_t cle = 0;
    for (int32_t n = 1; n <= 32; ++n) {
        const int32_t c = pos.Pieces[n].Emplacement;
        if (c > 0) cle ^= pos.ClesPieces[n][c];
    }
    if (pos.Trait == Noir) cle ^= pos.CleTrait;
    if (pos.RoquePetitBlanc == -1) cle ^= pos.CleRoquePetitBlanc;
    if (pos.RoqueGrandBlanc == -1) cle ^= pos.CleRoqueGrandBlanc;
    if (pos.RoquePetitNoir == -1) cle ^= pos.CleRoquePetitNoir;
    if (pos.RoqueGrandNoir == -1) cle ^= pos.CleRoqueGrandNoir;
    return cle;
}

std::string_view ChargerFen(TPosition& pos, std::string_view fen, bool chess960) {
    // Fields and their defaults.
    TChampsFen f;
    if (!Decouper(fen, f)) return "more than six fields";
    if (f.Nombre < 2) return "the placement and the side to move are needed";
    const std::string_view trait = f.Champs[1];
    const std::string_view roques = f.Nombre > 2 ? f.Champs[2] : "-";
    const std::string_view passant = f.Nombre > 3 ? f.Champs[3] : "-";
    const int32_t demiCoups = f.Nombre > 4 ? Naturel(f.Champs[4]) : 0;
    const int32_t numeroCoup = f.Nombre > 5 ? Naturel(f.Champs[5]) : 1;

    // Every field checked before the board is touched.
    TPlacement pieces[32];
    int32_t nombre = 0;
    if (const std::string_view e = LirePlacement(f.Champs[0], pieces, nombre); !e.empty()) return e;
    int32_t toursRoque[33] = {};
    if (chess960) {
        if (const std::string_view e = LireRoques960(roques, pieces, nombre, toursRoque);
            !e.empty())
            return e;
    }
    TPiece table[33];
    if (const std::string_view e = Numeroter(pieces, nombre, table, toursRoque); !e.empty())
        return e;
    if (trait != "w" && trait != "b") return "the side to move must be w or b";
    const int32_t side = trait == "w" ? Blanc : Noir;
    if (!chess960 && roques != "-") {
        for (const char c : roques) {
            if (c != 'K' && c != 'Q' && c != 'k' && c != 'q')
                return "castling rights are KQkq or -";
        }
    }
    int32_t echiquier[65] = {};
    for (int32_t n = 1; n <= 32; ++n) {
        if (table[n].Emplacement > 0) echiquier[table[n].Emplacement] = n;
    }
    int32_t ep = AucuneCase;
    if (passant != "-") {
        // The square a double step just passed over: empty, the pawn that made the
        // step in front of it, the square it came from empty.
        ep = TexteVersCase(passant);
        if (ep == AucuneCase) return "the en passant square must be - or a square";
        const int32_t avant = side == Blanc ? 8 : -8;  // toward the pawn that stepped
        const int32_t rangeeAttendue = side == Blanc ? 6 : 3;
        const int32_t pion = Rangee(ep) == rangeeAttendue ? echiquier[ep - avant] : 0;
        const bool pionAdverse =
            pion != 0 && table[pion].Type == Pion && (pion > 16) == (side == Blanc);
        if (!pionAdverse || echiquier[ep] != 0 || echiquier[ep + avant] != 0)
            return "no double step passed over the en passant square";
    }
    if (demiCoups < 0) return "the half-move clock must be a number";
    if (numeroCoup < 1) return "the move number must be a number from 1";

    // The position written.
    for (int32_t n = 0; n <= 32; ++n) pos.Pieces[n] = table[n];
    for (int32_t c = 1; c <= 64; ++c) pos.Echiquier[c] = echiquier[c];
    for (int32_t p = 1; p <= NbPlies; ++p) pos.Journal[p].NbEcritures = 0;
    pos.Trait = side;
    pos.Ply = 1;
    const auto droit = [&](char lettre, int32_t roi, int32_t caseRoi, int32_t tour,
                           int32_t caseTour) {
        const bool garde = roques.find(lettre) != std::string_view::npos &&
                           pos.Pieces[roi].Emplacement == caseRoi &&
                           pos.Pieces[tour].Emplacement == caseTour;
        return garde ? 0 : -1;
    };
    int32_t* droits[4] = {&pos.RoquePetitBlanc, &pos.RoqueGrandBlanc, &pos.RoquePetitNoir,
                          &pos.RoqueGrandNoir};
    uint64_t* cles[4] = {&pos.CleRoquePetitBlanc, &pos.CleRoqueGrandBlanc, &pos.CleRoquePetitNoir,
                         &pos.CleRoqueGrandNoir};
    pos.RoqueSurTour = 0;
    if (chess960) {
        constexpr int32_t Tours[4] = {14, 13, 30, 29};
        constexpr int32_t Coins[4] = {8, 1, 64, 57};
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t tour = toursRoque[Tours[k]];
            *droits[k] = tour != 0 ? 0 : -1;
            *cles[k] = CleDeDroit(pos, k, tour);
            const int32_t roi = pos.Pieces[k < 2 ? RoiBlanc : RoiNoir].Emplacement;
            if (tour != 0 && (tour != Coins[k] || roi != (k < 2 ? 5 : 61))) pos.RoqueSurTour = 1;
        }
    } else {
        pos.RoquePetitBlanc = droit('K', RoiBlanc, 5, 14, 8);
        pos.RoqueGrandBlanc = droit('Q', RoiBlanc, 5, 13, 1);
        pos.RoquePetitNoir = droit('k', RoiNoir, 61, 30, 64);
        pos.RoqueGrandNoir = droit('q', RoiNoir, 61, 29, 57);
        for (int32_t k = 0; k < 4; ++k) *cles[k] = pos.ClesRoqueDeBase[k];
    }
    pos.NbPieces[Blanc] = pos.NbPieces[Noir] = 0;
    pos.Materiel = 0;
    for (int32_t n = 1; n <= 32; ++n) {
        if (pos.Pieces[n].Emplacement == -1) continue;
        ++pos.NbPieces[n <= 16 ? Blanc : Noir];
        pos.Materiel += n <= 16 ? pos.Pieces[n].Valeur : -pos.Pieces[n].Valeur;
    }
    pos.DemiCoups = demiCoups;
    pos.PriseEnPassant = ep;
    pos.NumeroCoupDepart = numeroCoup;
    pos.RoqueFaitBlanc = pos.RoqueFaitNoir = 0;
    pos.PaireFousBlanc = pos.Pieces[11].Emplacement != -1 && pos.Pieces[12].Emplacement != -1;
    pos.PaireFousNoir = pos.Pieces[27].Emplacement != -1 && pos.Pieces[28].Emplacement != -1;
    pos.CleHachage = CleCalculee(pos);
    pos.HistoriqueCles[1] = pos.CleHachage;
    ConstruireBitboards(pos);
    if (RoiEnEchec(pos, 3 - pos.Trait)) return "the side not to move is in check";
    return {};
}

TTexteFen EcrireFen(const TPosition& pos) {
    TTexteFen f;
    f.Vider();
    for (int32_t rangee = 8; rangee >= 1; --rangee) {
        int32_t vides = 0;
        for (int32_t colonne = 1; colonne <= 8; ++colonne) {
            const int32_t n = pos.Echiquier[colonne + 8 * (rangee - 1)];
            if (n == 0) {
                ++vides;
                continue;
            }
            if (vides > 0) f.Ajouter(static_cast<char>('0' + vides));
            vides = 0;
            const char lettre = "?PNBRQK"[pos.Pieces[n].Type];
            f.Ajouter(EstBlanche(n) ? lettre : static_cast<char>(lettre | 0x20));
        }
        if (vides > 0) f.Ajouter(static_cast<char>('0' + vides));
        if (rangee > 1) f.Ajouter('/');
    }
    f.Ajouter(pos.Trait == Blanc ? " w " : " b ");
    const int32_t avant = f.Longueur;
    if (pos.RoqueSurTour != 0) {
        // Shredder-FEN: the castling rooks' files.
        constexpr int32_t Tours[4] = {14, 13, 30, 29};
        const int32_t droits[4] = {pos.RoquePetitBlanc, pos.RoqueGrandBlanc, pos.RoquePetitNoir,
                                   pos.RoqueGrandNoir};
        for (int32_t k = 0; k < 4; ++k) {
            if (droits[k] != 0) continue;
            const char lettre =
                static_cast<char>('a' + ColonneCase(pos.Pieces[Tours[k]].Emplacement) - 1);
            f.Ajouter(k < 2 ? static_cast<char>(lettre & ~0x20) : lettre);
        }
    }
    if (pos.RoqueSurTour == 0 && pos.RoquePetitBlanc == 0) f.Ajouter('K');
    if (pos.RoqueSurTour == 0 && pos.RoqueGrandBlanc == 0) f.Ajouter('Q');
    if (pos.RoqueSurTour == 0 && pos.RoquePetitNoir == 0) f.Ajouter('k');
    if (pos.RoqueSurTour == 0 && pos.RoqueGrandNoir == 0) f.Ajouter('q');
    if (f.Longueur == avant) f.Ajouter('-');
    f.Ajouter(' ');
    f.Ajouter(pos.PriseEnPassant == AucuneCase ? std::string_view("-")
                                               : CaseVersTexte(pos, pos.PriseEnPassant).Vue());
    // The move number: plies played since ply 1, and who moved first there.
    const int32_t plies = pos.Ply - 1;
    const bool noirDAbord = (plies % 2 == 0) == (pos.Trait == Noir);
    const int32_t numero = pos.NumeroCoupDepart + (plies + (noirDAbord ? 1 : 0)) / 2;
    char tampon[32];
    const int n = std::snprintf(tampon, sizeof(tampon), " %d %d", pos.DemiCoups, numero);
    f.Ajouter(std::string_view(tampon, static_cast<size_t>(n)));
    return f;
}
