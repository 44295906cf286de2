/*
 * Counts the leaves of the move tree to a given depth, in total or per root move, by playing and
 * taking back moves on the caller's own position.
 */
#include "arbre.h"

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"

uint64_t Perft(TSkarvolin& m, int32_t profondeur) {
    GenererCoups(m);
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    // The last ply is counted from the list: every move in it was made and tested.
    if (profondeur <= 1) return static_cast<uint64_t>(liste.NbCoups);
    uint64_t total = 0;
    // Moves sit at 1..NbCoups, and the reference must stay valid across the recursion, which fills
    // the list of a deeper Ply.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        JouerCoup(m, m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
        total += Perft(m, profondeur - 1);
        AnnulerCoup(m);
    }
    return total;
}

std::string Division(TSkarvolin& m, int32_t profondeur) {
    std::string texte;
    GenererCoups(m);
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        const int32_t depart = m.Pieces[e.Piece].Emplacement;
        texte += TexteCoup(m, depart, e.Arrivee, e.Promotion).Vue();
        JouerCoup(m, depart, e.Arrivee, e.Promotion);
        texte += ' ';
        // At depth 1 the move itself is the one leaf; Perft(m, 0) would count the replies instead.
        texte += std::to_string(profondeur > 1 ? Perft(m, profondeur - 1) : 1);
        texte += '\n';
        AnnulerCoup(m);
    }
    return texte;
}
