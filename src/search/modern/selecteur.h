// The modern search's move picker.
#pragma once

#include <cstdint>

#include "search/modern/fil.h"

namespace moderne {

// The moves of a node handed out best first, each scored only when its stage
// is reached: a node that cuts on the table move never generates its moves, one
// that cuts on a capture never scores its quiet moves. Stages: the table move,
// checked by itself; the list (ListeCoups[Ply]) generated; the tactical
// moves by victim then attacker, each checked by exchange when it comes up,
// those that lose kept for later; the killers and the counter-move; then the
// rest by score: quiet moves by history, the losing captures, underpromotions.
// Without calmes (quiescence out of check) only the tactical moves are
// generated, and the good ones end the list.
enum class TEtape : int32_t { Table, Generation, Tactiques, Prises, Tueurs, Calmes, Reste, Fin };

struct TSelecteur {
    TListeCoups* Liste;
    int32_t Suivant;       // the next entry handed out
    int32_t FinTactiques;  // during the captures: the last tactical entry
    TEtape Etape;
    int32_t Dernier;  // the last entry still to hand out
    int32_t Tueur;    // the next of Refutations to look for
    bool Calmes;
    bool SansCalmes;           // the search skips the quiet moves left: only losing captures follow
    TCoupCode Table;           // AucunCoup when there is none or it is not legal here
    TEntreeCoup EntreeTable;   // its entry, handed out before the list exists
    TCoupCode Refutations[3];  // killers, then the counter-move
};

void PreparerSelecteur(TSelecteur& s, const TFilModerne& c, int32_t ply, TCoupCode coupTable,
                       bool calmes);
// The quiet moves left are not wanted, but for the checks: what remains is
// the losing captures and the quiet checks, brought to the front, once the
// good captures are out.
void SauterCalmes(TSelecteur& s, const TPosition& pos);
// The next move, its entry brought to the front of what is left; nullptr at the end.
const TEntreeCoup* CoupSuivant(TSelecteur& s, const TFilModerne& c, int32_t ply);

}  // namespace moderne
