// Invariants of a position, without a test framework: the unit tests and the
// fuzzers check the same ones.
#pragma once

#include <string>

#include "position/moteur.h"

// Empty when board and piece table agree, material and piece counts match the
// board and the key matches one computed from scratch; otherwise what differs.
std::string IncoherencePosition(const TSkarvolin& m);
