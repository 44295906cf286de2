/*
 * Counts leaves depth first on one shared position: each move of the current ply's list is played,
 * counted below and taken back before the next.
 */
#include "arbre.h"

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"

uint64_t Perft(TPosition& pos, int32_t profondeur) {
    GenererCoups(pos);
    // Held by reference across the recursion, so deeper plies must fill lists of their own.
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    // The last ply is counted from the list: every move in it was made and tested.
    if (profondeur <= 1) return static_cast<uint64_t>(liste.NbCoups);
    // A position with no moves above the last ply adds 0.
    uint64_t total = 0;
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        JouerCoup(pos, pos.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
        total += Perft(pos, profondeur - 1);
        AnnulerCoup(pos);
    }
    return total;
}

std::string Division(TPosition& pos, int32_t profondeur) {
    std::string texte;
    GenererCoups(pos);
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        const int32_t depart = pos.Pieces[e.Piece].Emplacement;
        texte += TexteCoup(pos, depart, e.Arrivee, e.Promotion).Vue();
        JouerCoup(pos, depart, e.Arrivee, e.Promotion);
        texte += ' ';
        // Perft at depth 0 would count the replies, not the one leaf, so depth 1 writes 1 itself.
        texte += std::to_string(profondeur > 1 ? Perft(pos, profondeur - 1) : 1);
        texte += '\n';
        AnnulerCoup(pos);
    }
    return texte;
}
