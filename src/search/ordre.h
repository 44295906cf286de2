// Move ordering: scores for the entries of ListeCoups[Ply] and the stable sort.
#pragma once

#include <cstdint>

#include "position/moteur.h"

int32_t NoteCoup(const TSkarvolin& m, int32_t i);
int32_t NoteCoupQ(const TSkarvolin& m, int32_t i);
void TrieCoups(TSkarvolin& m);
void TrieCoupsQ(TSkarvolin& m);
