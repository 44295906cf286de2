// Shared set-up of the engine's unit tests: one engine object per test, a
// position from a FEN or from moves played from the start, and a snapshot of
// every field a move may change (instantane.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "instantane.h"
#include "position/fen.h"
#include "position/position.h"

class MoteurTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The starting position, then the moves (coordinate text, blank separated)
    // through the move checker; a refused move fails the test.
    void Jouer(std::string_view coups);
    // A FEN position, read as a Chess960 one when asked; a malformed FEN fails
    // the test.
    void Fen(std::string_view fen, bool chess960 = false);
    // The square of a text such as "e4".
    static int32_t C(std::string_view texte);
    // The checker's answer for one move given as text.
    std::string Verifier(std::string_view coup);

    TPosition* m = nullptr;
};

// Invariants of the position: board and piece table agree, material and piece
// counts match the board, the bitboards match the board, the key matches a key
// computed from scratch.
::testing::AssertionResult PositionCoherente(const TPosition& m);
