#include "position_test.h"

#include <sstream>

#include "position/coherence.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"

void MoteurTest::SetUp() {
    m = CreerSkarvolin();
    PositionInitiale(*m);
}

void MoteurTest::TearDown() {
    DetruireSkarvolin(m);
}

int32_t MoteurTest::C(std::string_view texte) {
    return TexteVersCase(texte);
}

std::string MoteurTest::Verifier(std::string_view coup) {
    int32_t promotion = -1;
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

void MoteurTest::Fen(std::string_view fen) {
    ASSERT_EQ("", ChargerFen(*m, fen)) << fen;
}

TInstantane TInstantane::De(const TSkarvolin& m) {
    TInstantane s;
    std::memset(&s, 0, sizeof(s));
    std::memcpy(s.Pieces, m.Pieces, sizeof(s.Pieces));
    std::memcpy(s.Echiquier, m.Echiquier, sizeof(s.Echiquier));
    for (int32_t p = 0; p <= NbPlies; ++p) s.NbEcritures[p] = m.Journal[p].NbEcritures;
    for (int32_t p = 1; p <= m.Ply; ++p) s.HistoriqueCles[p] = m.HistoriqueCles[p];
    std::memcpy(s.NbPieces, m.NbPieces, sizeof(s.NbPieces));
    const int32_t scalaires[14] = {m.Trait,           m.Ply,
                                   m.RoquePetitBlanc, m.RoqueGrandBlanc,
                                   m.RoquePetitNoir,  m.RoqueGrandNoir,
                                   m.DemiCoups,       m.PriseEnPassant,
                                   m.RoqueFaitBlanc,  m.RoqueFaitNoir,
                                   m.PaireFousBlanc,  m.PaireFousNoir,
                                   m.Materiel,        0};
    std::memcpy(s.Scalaires, scalaires, sizeof(scalaires));
    s.CleHachage = m.CleHachage;
    return s;
}

::testing::AssertionResult PositionCoherente(const TSkarvolin& m) {
    if (const char* erreur = Incoherence(m)) return ::testing::AssertionFailure() << erreur;
    return ::testing::AssertionSuccess();
}
