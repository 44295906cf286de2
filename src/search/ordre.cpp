#include "search/ordre.h"

#include "movegen/evaluation.h"
#include "position/coups.h"

namespace {

inline bool MemeCoup(const TCoupMemorise& c, const TEntreeCoup& e) {
    return c.Piece == e.Piece && c.Arrivee == e.Arrivee;
}

// Shared by both scores: the previous best line, the value taken
// minus the mover's type, and the bonus for taking a piece of the same type.
inline int32_t NoteCommune(const TSkarvolin& m, const TEntreeCoup& e, const TPiece& mobile) {
    // The move of the previous best line.
    int32_t s = 0;
    if (m.Ply <= m.LimiteLignePrincipale && MemeCoup(m.LignePrincipale[m.Ply], e)) s += 2000;
    // The value taken, less the mover's type.
    const TPiece& victime = m.Pieces[m.Echiquier[e.Arrivee]];
    s += victime.Valeur - mobile.Type;
    // Taking a piece of the same type.
    if (mobile.Type == victime.Type) s += 300;
    return s;
}

inline int32_t Note(const TSkarvolin& m, const TEntreeCoup& e) {
    const TPiece& mobile = m.Pieces[e.Piece];
    int32_t s = NoteCommune(m, e, mobile);
    // Killer move.
    if (MemeCoup(m.CoupsTueurs[m.Ply], e)) s += 3000;
    // Move of the main table.
    if (MemeCoup(m.CoupHachage, e)) s += 9000;
    return s;
}

inline int32_t NoteQ(const TSkarvolin& m, const TEntreeCoup& e) {
    const TPiece& mobile = m.Pieces[e.Piece];
    int32_t s = NoteCommune(m, e, mobile);
    // Piece squares: the square left is worth more than the square reached: a gain.
    const int32_t camp = e.Piece <= 16 ? Blanc : Noir;
    s += TablePositions[mobile.Type][camp][mobile.Emplacement] -
         TablePositions[mobile.Type][camp][e.Arrivee];
    // Killer move.
    if (MemeCoup(m.CoupsTueurs[m.Ply], e)) s += 3000;
    // Move of the quiescence table.
    if (MemeCoup(m.CoupHachageQ, e)) s += 9000;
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

int32_t NoteCoup(const TSkarvolin& m, int32_t i) {
    return Note(m, m.ListeCoups[m.Ply].Coups[i]);
}

int32_t NoteCoupQ(const TSkarvolin& m, int32_t i) {
    return NoteQ(m, m.ListeCoups[m.Ply].Coups[i]);
}

void TrieCoups(TSkarvolin& m) {
    TListeCoups& liste = m.ListeCoups[m.Ply];
    // Scores; each child probes the main table first, and the quiescence table too
    // at the last ply: both slots are asked for now, while the memory is idle.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        TEntreeCoup& e = liste.Coups[i];
        const uint64_t cle =
            CleApproximative(m, e.Piece, m.Pieces[e.Piece].Emplacement, e.Arrivee) % TailleTables;
        __builtin_prefetch(&m.TableHachage[cle]);
        __builtin_prefetch(&m.TableHachageQ[cle]);
        e.Score = Note(m, e);
    }
    // The sort.
    TriInsertion(liste);
}

void TrieCoupsQ(TSkarvolin& m) {
    TListeCoups& liste = m.ListeCoups[m.Ply];
    // Scores.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) liste.Coups[i].Score = NoteQ(m, liste.Coups[i]);
    // The sort.
    TriInsertion(liste);
}
