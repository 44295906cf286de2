// Move ordering: scores for the entries of the position's ListeCoups[Ply] and the stable sort.
#pragma once

#include <cstdint>

#include "search/classic/chercheur.h"

int32_t NoteCoup(const TChercheur& ch, int32_t i);
int32_t NoteCoupQ(const TChercheur& ch, int32_t i);
void TrieCoups(const TChercheur& ch);
void TrieCoupsQ(const TChercheur& ch);
