// The full-UCI session that the fuzz targets of that mode drive: one session for
// the whole run, its depth capped at three iterations, its channel checking every
// line written. Checked: every line written is one line; after every line the
// position is coherent and within the per-ply arrays; every bestmove, ponder move
// and pv line is legal in the position the last "position" set up (set up again
// on a second engine object), with "bestmove 0000" only when there is no legal
// move, and the engine's board is that position again once the search has
// answered; a wdl field is three per mille summing to 1000.
#pragma once

#include <string_view>
#include <vector>

#include "front/session_complete.h"

namespace fuzz_uci {

// The session and its arbiter, made once (LLVMFuzzerInitialize).
void Initialiser();
TSessionComplete& SessionFuzz();

// The lines of an input as the console hands them: CR and LF each end one, a last
// line without its end is still one, a line longer than the channel holds is
// dropped, and each is cut at a NUL and trimmed.
void Decouper(std::string_view texte, std::vector<std::string_view>& lignes);

// An input begins: the session goes on from the last one.
void DebuterEntree();

// One line answered (a Hash size above 64 MiB is not sent: the process must stay
// within its memory), then the state checked unless a search runs. False once the
// session has ended ("quit").
bool Repondre(std::string_view ligne);

// The end of an input: "quit" unless it came (the end of input would have ended
// the process; here it ends the input), then the state checked.
void TerminerEntree(bool suite);

}  // namespace fuzz_uci
