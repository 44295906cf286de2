#include "search/classic/ordre.h"

#include "eval/classic/evaluation.h"
#include "position/coups.h"
#include "search/classic/tables_hachage.h"

namespace {

inline bool MemeCoup(const TCoupMemorise& c, const TEntreeCoup& e) {
    return c.Piece == e.Piece && c.Arrivee == e.Arrivee;
}

// Shared by both scores: the previous best line, the value taken
// minus the mover's type, and the bonus for taking a piece of the same type.
inline int32_t NoteCommune(const TPosition& pos, const TEtatRecherche& etat, const TEntreeCoup& e,
                           const TPiece& mobile) {
    // The move of the previous best line.
    int32_t s = 0;
    if (pos.Ply <= etat.LimiteLignePrincipale && MemeCoup(etat.LignePrincipale[pos.Ply], e))
        s += 2000;
    // The value taken, less the mover's type.
    const TPiece& victime = pos.Pieces[pos.Echiquier[e.Arrivee]];
    s += victime.Valeur - mobile.Type;
    // Taking a piece of the same type.
    if (mobile.Type == victime.Type) s += 300;
    return s;
}

inline int32_t Note(const TPosition& pos, const TEtatRecherche& etat, const TEntreeCoup& e) {
    const TPiece& mobile = pos.Pieces[e.Piece];
    int32_t s = NoteCommune(pos, etat, e, mobile);
    // Killer move.
    if (MemeCoup(etat.CoupsTueurs[pos.Ply], e)) s += 3000;
    // Move of the main table.
    if (MemeCoup(etat.CoupHachage, e)) s += 9000;
    return s;
}

inline int32_t NoteQ(const TPosition& pos, const TEtatRecherche& etat, const TEntreeCoup& e) {
    const TPiece& mobile = pos.Pieces[e.Piece];
    int32_t s = NoteCommune(pos, etat, e, mobile);
    // Piece squares: the square left is worth more than the square reached: a gain.
    const int32_t camp = e.Piece <= 16 ? Blanc : Noir;
    s += TablePositions[mobile.Type][camp][mobile.Emplacement] -
         TablePositions[mobile.Type][camp][e.Arrivee];
    // Killer move.
    if (MemeCoup(etat.CoupsTueurs[pos.Ply], e)) s += 3000;
    // Move of the quiescence table.
    if (MemeCoup(etat.CoupHachageQ, e)) s += 9000;
    return s;
}

// Stable insertion sort into ascending Score; the searches take the list from
// its end, so the highest score comes first and, among equals, the later entry.
void TriInsertion(TListeCoups& liste) {
    TEntreeCoup* c = liste.Coups;
    for (int32_t j = 2; j <= liste.NbCoups; ++j) {
        const TEntreeCoup leve = c[j];
        int32_t k = j - 1;
        while (k >= 1 && c[k].Score > leve.Score) {
            c[k + 1] = c[k];
            --k;
        }
        c[k + 1] = leve;
    }
}

}  // namespace

int32_t NoteCoup(const TChercheur& ch, int32_t i) {
    return Note(ch.Position, ch.Etat, ch.Position.ListeCoups[ch.Position.Ply].Coups[i]);
}

int32_t NoteCoupQ(const TChercheur& ch, int32_t i) {
    return NoteQ(ch.Position, ch.Etat, ch.Position.ListeCoups[ch.Position.Ply].Coups[i]);
}

void TrieCoups(const TChercheur& ch) {
    const TPosition& pos = ch.Position;
    TListeCoups& liste = ch.Position.ListeCoups[pos.Ply];
    // Scores; each child probes the main table first, and the quiescence table too
    // at the last ply: both slots are asked for now, while the memory is idle.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        TEntreeCoup& e = liste.Coups[i];
        PrechargerSlots(ch.Tables,
                        CleApproximative(pos, e.Piece, pos.Pieces[e.Piece].Emplacement, e.Arrivee));
        e.Score = Note(pos, ch.Etat, e);
    }
    // The sort.
    TriInsertion(liste);
}

void TrieCoupsQ(const TChercheur& ch) {
    const TPosition& pos = ch.Position;
    TListeCoups& liste = ch.Position.ListeCoups[pos.Ply];
    // Scores; each capture's child probes the quiescence table next: its slot is
    // asked for now.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        TEntreeCoup& e = liste.Coups[i];
        PrechargerSlotQ(ch.Tables,
                        CleApproximative(pos, e.Piece, pos.Pieces[e.Piece].Emplacement, e.Arrivee));
        e.Score = NoteQ(pos, ch.Etat, e);
    }
    // The sort.
    TriInsertion(liste);
}
