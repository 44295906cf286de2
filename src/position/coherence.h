// The position consistency check of the debug build: every incremental field
// recomputed from scratch and compared.
#pragma once

#include "position/position.h"

// What disagrees in the current position, or nullptr when the board, the piece
// table, the bitboards of the ply, the piece counts, the material and the key
// all agree with one another.
const char* Incoherence(const TPosition& pos);

// In a build with SKARVOLIN_VERIFIER, ends the program with a message when the
// position is inconsistent; otherwise does nothing. Called after every make and
// every take-back.
#ifdef SKARVOLIN_VERIFIER
void VerifierPosition(const TPosition& pos, const char* apres);
#else
inline void VerifierPosition(const TPosition&, const char*) {}
#endif
