// The console channel's own buffer and line cleaning, fed by scripted reads: the
// lines it hands out are those the peek of a pipe would give, for any length.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/console.h"

namespace {

// The scripted input: each read takes from the first piece; an empty piece means
// "nothing waiting now", and past the last piece the writer has gone.
std::vector<std::string> Morceaux;
size_t MorceauCourant = 0;
int32_t NbLectures = 0;

int32_t LectureScriptee(TPoignee, char* tampon, int32_t taille) {
    ++NbLectures;
    if (MorceauCourant >= Morceaux.size()) return FinEntree;
    std::string& morceau = Morceaux[MorceauCourant];
    if (morceau.empty()) {
        ++MorceauCourant;
        return 0;
    }
    const size_t n = std::min(morceau.size(), static_cast<size_t>(taille));
    morceau.copy(tampon, n);
    morceau.erase(0, n);
    if (morceau.empty()) ++MorceauCourant;
    return static_cast<int32_t>(n);
}

// What one poll answers, and the cleaned line read after it (when it is a count).
struct TReponse {
    int32_t Disponible;
    std::string Ligne;
};

struct TCasTampon {
    const char* Nom;
    std::vector<std::string> Morceaux;
    std::vector<TReponse> Reponses;
};

const std::string UnMio(static_cast<size_t>(LongueurLigneMaximale), 'x');

std::vector<TCasTampon> CasTampon() {
    return {
        {"DeuxLignesEnsemble",
         {"uci\nisready\n"},
         {{4, "uci"}, {8, "isready"}, {EntreeTerminee, ""}}},
        {"CrLfDonneUneLigneVide", {"uci\r\n", ""}, {{4, "uci"}, {1, ""}, {0, ""}}},
        {"CrSeulFinitUneLigne", {"uci\risready\r"}, {{4, "uci"}, {8, "isready"}}},
        {"LigneIncompleteAttendSaFin",
         {"isr", "", "", "eady\n", ""},
         {{0, ""}, {0, ""}, {8, "isready"}, {0, ""}}},
        {"DerniereLigneSansFin", {"uci\nquit"}, {{4, "uci"}, {4, "quit"}, {EntreeTerminee, ""}}},
        {"FinSansRien", {}, {{EntreeTerminee, ""}, {EntreeTerminee, ""}}},
        {"ZeroCoupeLaLigne", {std::string("ab\0cd\n", 6)}, {{6, "ab"}}},
        {"BlancsEtControlesRetires", {" \t uci \x01\x1f\n"}, {{10, "uci"}}},
        {"BlancsInterieursGardes", {"  position startpos  \n"}, {{22, "position startpos"}}},
        {"OctetsHautsGardes", {"\xe9t\x82\xff\n"}, {{5, "\xe9t\x82\xff"}}},
        {"Ligne4095",
         {std::string(4095, 'a') + "\nuci\n"},
         {{4096, std::string(4095, 'a')}, {4, "uci"}}},
        {"Ligne5000EnMorceaux",
         {std::string(3000, ' '), "", std::string(2000, ' ') + "uci\nisready\n"},
         {{0, ""}, {5004, "uci"}, {8, "isready"}}},
        {"LigneDeUnMio", {UnMio + "\nuci\n"}, {{LongueurLigneMaximale + 1, UnMio}, {4, "uci"}}},
        {"LigneTropLongueAbandonnee",
         {UnMio, "y", "", "zz\r\nisready\n"},
         {{0, ""}, {1, ""}, {8, "isready"}}},
        {"LigneTropLongueEnFinDEntree", {UnMio + "yz"}, {{EntreeTerminee, ""}}},
    };
}

class TamponEntree : public testing::TestWithParam<TCasTampon> {};

TEST_P(TamponEntree, DonneLesLignesDuTube) {
    const TCasTampon& cas = GetParam();
    Morceaux = cas.Morceaux;
    MorceauCourant = 0;
    auto tampon = std::make_unique<TTamponEntree>();
    tampon->Vider();
    for (size_t i = 0; i < cas.Reponses.size(); ++i) {
        const TReponse& attendue = cas.Reponses[i];
        const int32_t n = tampon->Disponible(0, LectureScriptee);
        ASSERT_EQ(n, attendue.Disponible) << "poll " << i + 1;
        if (n > 0) {
            EXPECT_EQ(NettoyerLigne(tampon->Prendre(n)), attendue.Ligne) << "line " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Canal, TamponEntree, testing::ValuesIn(CasTampon()),
                         [](const testing::TestParamInfo<TCasTampon>& cas) {
                             return std::string(cas.param.Nom);
                         });

TEST(TamponEntree, LitToutCeQuiAttendEnUnSeulSondage) {
    // Pieces that are all there at once are read in one poll, without pauses.
    Morceaux = {"go wt", "ime 10", "00\nuci\n"};
    MorceauCourant = 0;
    NbLectures = 0;
    auto tampon = std::make_unique<TTamponEntree>();
    tampon->Vider();
    EXPECT_EQ(tampon->Disponible(0, LectureScriptee), 14);
    EXPECT_EQ(NbLectures, 3);
    EXPECT_EQ(tampon->Prendre(14), "go wtime 1000\n");
    EXPECT_EQ(tampon->Disponible(0, LectureScriptee), 4);
    EXPECT_EQ(NbLectures, 3);  // the next line was already held
}

TEST(Canal, LongueurPremiereLigne) {
    const std::vector<std::pair<std::string, int32_t>> cas = {
        {"uci\nisready\n", 4},
        {"uci\r\n", 4},
        {"\n", 1},
        {"\r", 1},
        {"", 0},
        {"isr", 0},
        {std::string(4095, 'a') + "\n", 4096},
        {std::string(4096, 'a'), 0},
    };
    for (const auto& [octets, attendu] : cas) {
        EXPECT_EQ(LongueurPremiereLigne(octets.data(), static_cast<int32_t>(octets.size())),
                  attendu)
            << octets.substr(0, 20);
    }
}

}  // namespace
