/*
 * Gives each test its own position, made in SetUp and destroyed in TearDown; the helpers act on it
 * from text, and an empty answer means success.
 */
#include "position_test.h"

#include <sstream>

#include "position/coherence.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"

void MoteurTest::SetUp() {
    m = CreerPosition();
    PositionInitiale(*m);
}

void MoteurTest::TearDown() {
    DetruirePosition(m);
}

int32_t MoteurTest::C(std::string_view texte) {
    return TexteVersCase(texte);
}

std::string MoteurTest::Verifier(std::string_view coup) {
    int32_t promotion = -1;
    // A fifth character picks the promotion: "e7e8q" gives 5, while "e2e4" or an unknown letter
    // leaves -1.
    if (coup.size() == 5) {
        const char p = coup[4];
        promotion = p == 'q' ? 5 : p == 'r' ? 4 : p == 'b' ? 3 : p == 'n' ? 2 : -1;
    }
    return VerifierCoup(*m, C(coup.substr(0, 2)), C(coup.substr(2, 2)), promotion);
}

void MoteurTest::Jouer(std::string_view coups) {
    PositionInitiale(*m);
    std::istringstream flux{std::string(coups)};
    std::string coup;
    while (flux >> coup) ASSERT_EQ(Verifier(coup), "") << "move " << coup;
}

// A failed ASSERT_EQ returns from this helper only, so the calling test still runs on.
void MoteurTest::Fen(std::string_view fen, bool chess960) {
    ASSERT_EQ("", ChargerFen(*m, fen, chess960)) << fen;
}

::testing::AssertionResult PositionCoherente(const TPosition& m) {
    // Null means coherent; otherwise the text becomes the failure message.
    if (const char* erreur = Incoherence(m)) return ::testing::AssertionFailure() << erreur;
    return ::testing::AssertionSuccess();
}
