// libFuzzer target of the rules core alone: no interpreter, no search, no table
// emptied. Each input is a small program, one instruction a line, run on one
// engine object from the starting position:
//
//   i          the starting position
//   f FEN      ChargerFen; a refused FEN leaves the starting position
//   m MOVES    JouerCoupsTexte: coordinate moves, blank separated
//   u...       AnnulerCoup once for every byte of the line (down to ply 1)
//   r          every move taken back: the position set up comes back
//   j BYTES    for each byte, the legal move it picks (byte modulo the count) played
//   k BYTE     BYTE moves of a g-file knight, out and back, through VerifierCoup
//              (three lines reach the end of the per-ply arrays)
//   l [BYTE]   GenererCoups: no move twice; each one played (the mover's king
//              safe, the position coherent) and taken back exactly; the one the
//              byte picks found again from its text
//   c          GenererCaptures: the promotions and the captures worth searching
//              of the full list, no more and no fewer
//   e          EcrireFen read back on a second engine object: the same FEN, a
//              coherent position, the same legal moves
//   t          GenererTactiques: the full list's captures and queen promotions,
//              in its order; CoupLegal: true for exactly the full list's moves
//              from every square of the side to move, with the same entries
//
// After every instruction the position is coherent (board and piece table agree,
// material, counts, the key computed from scratch) and within the per-ply arrays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "instantane.h"
#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coherence.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"

namespace {

TPosition* Moteur = nullptr;
TPosition* Copie = nullptr;  // FENs read back
TTexteFen Depart;            // the FEN of the position set up last

[[noreturn]] void Echec(const char* quoi, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz-regles: %s: '%.*s' in '%s'\n", quoi, static_cast<int>(detail.size()),
                 detail.data(), EcrireFen(*Moteur).Car);
    __builtin_trap();
}

void Coherente(const char* apres) {
    if (const char* ecart = Incoherence(*Moteur)) Echec(apres, ecart);
}

void PoserDepart() {
    Depart = EcrireFen(*Moteur);
}

// The moves of the list at the current ply as sorted keys (from, to, promotion):
// the same move set whatever the order, and twice the same move shows.
int32_t ClesCoups(const TPosition& m, int32_t* cles) {
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        cles[i - 1] = (m.Pieces[e.Piece].Emplacement * 65 + e.Arrivee) * 8 + e.Promotion + 1;
    }
    std::sort(cles, cles + liste.NbCoups);
    return liste.NbCoups;
}

// A move of the list: played, the mover's king is safe and the position coherent;
// taken back, everything is as before.
void VerifierCoup(TPosition& m, const TEntreeCoup& e, const TInstantane& avant) {
    const int32_t depart = m.Pieces[e.Piece].Emplacement;
    const int32_t camp = m.Trait;
    JouerCoup(m, depart, e.Arrivee, e.Promotion);
    const auto texte = [&]() { return TexteCoup(m, depart, e.Arrivee, e.Promotion); };
    if (RoiEnEchec(m, camp)) Echec("a listed move leaves its king in check", texte().Vue());
    if (m.Trait == camp) Echec("the side to move did not change", texte().Vue());
    Coherente("after a listed move");
    AnnulerCoup(m);
    if (!(TInstantane::De(m) == avant))
        Echec("take-back differs from the position before", texte().Vue());
}

// Every move of the list checked; then the move the byte picks is found again
// from its text, the way moves from outside are read.
void ListerCoups(std::string_view argument) {
    TPosition& m = *Moteur;
    if (m.Ply >= PlyMaximum) return;
    GenererCoups(m);
    const TInstantane avant = TInstantane::De(m);
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) VerifierCoup(m, liste.Coups[i], avant);
    int32_t cles[NbCoupsMax];
    const int32_t n = ClesCoups(m, cles);
    if (std::adjacent_find(cles, cles + n) != cles + n) Echec("a move listed twice");
    if (n == 0) return;
    const uint8_t choix = argument.empty() ? 0 : static_cast<uint8_t>(argument.front());
    const TEntreeCoup e = liste.Coups[1 + choix % n];
    const int32_t depart = m.Pieces[e.Piece].Emplacement;
    const TTexteCoup texte = TexteCoup(m, depart, e.Arrivee, e.Promotion);
    TCoupLigne c;
    if (!CoupLegalDuTexte(m, texte.Vue(), c) || c.Depart != depart || c.Arrivee != e.Arrivee ||
        c.Promotion != e.Promotion || c.Piece != e.Piece)
        Echec("a listed move is not found from its text", texte.Vue());
}

// Whether the quiescence list holds a legal move: promotions, and captures of a
// piece worth more than a pawn (more than a minor for knights and kings).
bool EstCaptureQuiescence(const TPosition& m, const TEntreeCoup& e) {
    if (e.Promotion != AucunePromotion) return true;
    const int32_t prise = m.Echiquier[e.Arrivee];
    if (prise == 0) return false;  // en passant and quiet moves
    const int32_t type = m.Pieces[e.Piece].Type;
    return m.Pieces[prise].Valeur > (type == Cavalier || type == Roi ? 200 : 100);
}

// GenererCaptures is the part of GenererCoups that EstCaptureQuiescence keeps.
void ListerCaptures() {
    TPosition& m = *Moteur;
    GenererCoups(m);
    TListeCoups& liste = m.ListeCoups[m.Ply];
    int32_t gardes = 0;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        if (EstCaptureQuiescence(m, liste.Coups[i])) liste.Coups[++gardes] = liste.Coups[i];
    }
    liste.NbCoups = gardes;
    int32_t attendues[NbCoupsMax], obtenues[NbCoupsMax];
    const int32_t na = ClesCoups(m, attendues);
    GenererCaptures(m);
    const int32_t no = ClesCoups(m, obtenues);
    if (na != no || !std::equal(attendues, attendues + na, obtenues))
        Echec("the captures differ from the full list's");
}

// The tactical list and the one-move check against the full list.
void ListerTactiques() {
    TPosition& m = *Moteur;
    if (m.Ply >= PlyMaximum) return;
    GenererCoups(m);
    const TListeCoups tout = m.ListeCoups[m.Ply];
    const TInstantane avant = TInstantane::De(m);
    GenererTactiques(m);
    if (!(TInstantane::De(m) == avant)) Echec("the tactical list changed the position");
    const TListeCoups& tactiques = m.ListeCoups[m.Ply];
    int32_t n = 0;
    for (int32_t i = 1; i <= tout.NbCoups; ++i) {
        const TEntreeCoup& e = tout.Coups[i];
        if (e.Prise == 0 && e.Promotion != Dame) continue;
        ++n;
        if (n > tactiques.NbCoups) break;
        const TEntreeCoup& t = tactiques.Coups[n];
        if (t.Piece != e.Piece || t.Arrivee != e.Arrivee || t.Promotion != e.Promotion ||
            t.Prise != e.Prise)
            Echec("the tactical list differs from the full list's");
    }
    if (n != tactiques.NbCoups) Echec("the tactical list has another length");
    const TBitboards& b = m.Bitboards[m.Ply];
    for (uint64_t camp = b.Camp[m.Trait]; camp != 0; camp &= camp - 1) {
        const int32_t de = __builtin_ctzll(camp) + 1;
        for (int32_t vers = 1; vers <= 64; ++vers) {
            for (const int32_t promotion : {AucunePromotion, Cavalier, Fou, Tour, Dame}) {
                const TEntreeCoup* attendu = nullptr;
                for (int32_t i = 1; i <= tout.NbCoups && attendu == nullptr; ++i) {
                    const TEntreeCoup& e = tout.Coups[i];
                    if (e.Arrivee == vers && e.Promotion == promotion &&
                        m.Pieces[e.Piece].Emplacement == de)
                        attendu = &e;
                }
                TEntreeCoup e{};
                const bool legal = CoupLegal(m, de, vers, promotion, e);
                if (!(TInstantane::De(m) == avant)) Echec("CoupLegal changed the position");
                if (legal != (attendu != nullptr))
                    Echec(legal ? "CoupLegal takes a move the list has not"
                                : "CoupLegal refuses a listed move",
                          TexteCoup(m, de, vers, promotion).Vue());
                if (legal && (e.Piece != attendu->Piece || e.Prise != attendu->Prise))
                    Echec("CoupLegal's entry differs", TexteCoup(m, de, vers, promotion).Vue());
            }
        }
    }
}

void RelireFen() {
    TPosition& m = *Moteur;
    const TTexteFen fen = EcrireFen(m);
    const std::string_view refus = ChargerFen(*Copie, fen.Vue());
    if (!refus.empty()) Echec("the engine's own FEN is refused", refus);
    if (EcrireFen(*Copie).Vue() != fen.Vue())
        Echec("the FEN read back differs", EcrireFen(*Copie).Vue());
    // Keys are drawn per piece number, which a FEN numbers afresh: only coherence holds.
    if (const char* ecart = Incoherence(*Copie)) Echec("the FEN read back is incoherent", ecart);
    if (m.Ply >= PlyMaximum) return;
    GenererCoups(m);
    GenererCoups(*Copie);
    int32_t a[NbCoupsMax], b[NbCoupsMax];
    const int32_t na = ClesCoups(m, a);
    const int32_t nb = ClesCoups(*Copie, b);
    if (na != nb || !std::equal(a, a + na, b))
        Echec("the FEN read back has other legal moves", fen.Vue());
}

void JouerParIndex(std::string_view octets) {
    TPosition& m = *Moteur;
    for (const char o : octets) {
        if (m.Ply >= PlyMaximum) return;
        GenererCoups(m);
        const TListeCoups& liste = m.ListeCoups[m.Ply];
        if (liste.NbCoups == 0) return;
        const TEntreeCoup& e = liste.Coups[1 + static_cast<unsigned char>(o) % liste.NbCoups];
        JouerCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
    }
}

// A long walk from one byte, cheap enough for the end of the per-ply arrays: the
// g-file knight of the side to move goes out or back (g1f3 f3g1, g8f6 f6g8),
// each move through VerifierCoup, the checker of typed moves, as many moves as
// the byte says; a walk that neither move continues ends.
void MarcheLongue(std::string_view argument) {
    TPosition& m = *Moteur;
    const int32_t nombre = argument.empty() ? 1 : static_cast<uint8_t>(argument.front());
    for (int32_t k = 0; k < nombre && m.Ply < PlyMaximum; ++k) {
        const int32_t g = m.Trait == Blanc ? 7 : 63;   // g1, g8
        const int32_t f = m.Trait == Blanc ? 22 : 46;  // f3, f6
        if (!VerifierCoup(m, g, f, AucunePromotion).empty() &&
            !VerifierCoup(m, f, g, AucunePromotion).empty())
            return;
    }
}

void Executer(std::string_view ligne) {
    TPosition& m = *Moteur;
    if (ligne.empty()) return;
    std::string_view argument = ligne.substr(1);
    if (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
    switch (ligne.front()) {
        case 'i':
            PositionInitiale(m);
            PoserDepart();
            break;
        case 'f':
            if (ChargerFen(m, argument).empty()) {
                Coherente("after a FEN");
                if (m.Ply != 1) Echec("a FEN not at ply 1");
            } else {
                Coherente("after a refused FEN");
                PositionInitiale(m);
            }
            PoserDepart();
            break;
        case 'm':
            JouerCoupsTexte(m, argument);
            break;
        case 'u':
            for (size_t k = 0; k < ligne.size() && m.Ply > 1; ++k) AnnulerCoup(m);
            break;
        case 'r':
            while (m.Ply > 1) AnnulerCoup(m);
            if (EcrireFen(m).Vue() != Depart.Vue())
                Echec("all taken back, another position", Depart.Vue());
            break;
        case 'j':
            JouerParIndex(argument);
            break;
        case 'k':
            MarcheLongue(argument);
            break;
        case 'l':
            ListerCoups(argument);
            break;
        case 'c':
            ListerCaptures();
            break;
        case 'e':
            RelireFen();
            break;
        case 't':
            ListerTactiques();
            break;
        default:
            break;
    }
    Coherente("after an instruction");
    if (m.Ply < 1 || m.Ply > PlyMaximum) Echec("ply out of the arrays");
    if (m.Trait != Blanc && m.Trait != Noir) Echec("no side to move");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Moteur = CreerPosition();
    Copie = CreerPosition();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille) {
    PositionInitiale(*Moteur);
    PoserDepart();
    const std::string_view texte(reinterpret_cast<const char*>(octets), taille);
    for (size_t debut = 0; debut < texte.size();) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos) fin = texte.size();
        Executer(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return 0;
}
