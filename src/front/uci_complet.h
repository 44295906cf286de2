// The full UCI protocol, chosen by the "--full-uci" argument: every command of
// the protocol, set-up positions, searches under any limit, stopped from outside,
// and reports in the standard form. The default protocol is left as it is.
//
// A "go" runs its search in a thread of its own; the session goes on reading
// lines meanwhile: "isready" is answered at once, "stop", "ponderhit" and "quit"
// set the search's flags, and any other command ends the search first.
#pragma once

#include <string_view>

#include "front/session_complete.h"

// Zero-filled, with its game on the starting position and Search Classic's
// tables; the protocol's side and the modern search are made by PreparerUci.
TSessionComplete* CreerSessionComplete();
// Ends the protocol's side (TerminerUci), then the session.
void DetruireSessionComplete(TSessionComplete* s);

// Reads and answers command lines until "quit" or the end of input.
void BoucleUciComplete(TSessionComplete& s);

// The options' defaults, the search thread's side, and the full protocol's
// channel as the session's. BoucleUciComplete calls it.
void PreparerUci(TSessionComplete& s);

// Answers one command line, during a search or not. False once the session
// must end (after "quit": any search is stopped and its thread ended).
bool RepondreUci(TSessionComplete& s, std::string_view ligne);

// Whether a search is running: its bestmove has not been written yet.
bool RechercheEnCours(const TSessionComplete& s);

// Waits until the search running, if any, has written its bestmove.
void AttendreFinRecherche(TSessionComplete& s);

// Stops a search still running without its bestmove, and frees the search
// thread's side. Safe to call when PreparerUci never ran.
void TerminerUci(TSessionComplete& s);
