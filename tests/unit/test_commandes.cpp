// The interpreter's branches on one engine object: what "position" remembers,
// and which commands leave the position exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "canal_test.h"
#include "front/interpreteur.h"
#include "position/nouvelle_partie.h"

namespace {

// Global because the session's channel keeps its address until TearDownTestSuite. Ecrites is
// another name for its command lines; search reports go to Rapports and are not counted by these
// tests.
TCanalMemoire Memoire;
std::vector<std::string>& Ecrites = Memoire.Lignes;

// One engine object for the whole file (it is 100 MB); each test starts a new game.
class Commandes : public testing::Test {
protected:
    // Moteur is a shortcut to the session's engine, so it is not freed separately and must not be
    // used after DetruireSession.
    static void SetUpTestSuite() {
        Session = CreerSession();
        Session->Canal = Memoire.Canal();
        Moteur = Session->Moteur;
    }
    static void TearDownTestSuite() { DetruireSession(Session); }
    void SetUp() override {
        NouvellePartie(*Moteur);
        Ecrites.clear();
    }
    static void Envoyer(std::string_view ligne) { InterpreterCommande(*Session, ligne); }
    static TSession* Session;
    static TSkarvolin* Moteur;
};
TSession* Commandes::Session = nullptr;
TSkarvolin* Commandes::Moteur = nullptr;

// Every field a move changes, gathered for comparison.
struct TEtatPartie {
    TPiece Pieces[33];
    int32_t Echiquier[65];
    int32_t Trait, Ply, Roques[4], DemiCoups, PriseEnPassant, Materiel, NbPieces[3];
    uint64_t CleHachage;
    std::string Memoire;
    int32_t NbEcritures;

    // The remembered moves are copied into a string of their own, so a later command cannot alter
    // the saved state. The journal count is the one at the current Ply.
    explicit TEtatPartie(const TSkarvolin& m)
        : Trait(m.Position.Trait),
          Ply(m.Position.Ply),
          Roques{m.Position.RoquePetitBlanc, m.Position.RoqueGrandBlanc, m.Position.RoquePetitNoir,
                 m.Position.RoqueGrandNoir},
          DemiCoups(m.Position.DemiCoups),
          PriseEnPassant(m.Position.PriseEnPassant),
          Materiel(m.Position.Materiel),
          NbPieces{m.Position.NbPieces[0], m.Position.NbPieces[1], m.Position.NbPieces[2]},
          CleHachage(m.Position.CleHachage),
          Memoire(m.DerniereChaineMouvement.Vue()),
          NbEcritures(m.Position.Journal[m.Position.Ply].NbEcritures) {
        std::memcpy(Pieces, m.Position.Pieces, sizeof(Pieces));
        std::memcpy(Echiquier, m.Position.Echiquier, sizeof(Echiquier));
    }
    // Compared field by field: a memcmp of the whole object would also compare the inner pointers
    // of the std::string, which differ even for equal texts.
    bool operator==(const TEtatPartie& p) const {
        return std::memcmp(Pieces, p.Pieces, sizeof(Pieces)) == 0 &&
               std::memcmp(Echiquier, p.Echiquier, sizeof(Echiquier)) == 0 && Trait == p.Trait &&
               Ply == p.Ply && std::memcmp(Roques, p.Roques, sizeof(Roques)) == 0 &&
               DemiCoups == p.DemiCoups && PriseEnPassant == p.PriseEnPassant &&
               Materiel == p.Materiel && std::memcmp(NbPieces, p.NbPieces, sizeof(NbPieces)) == 0 &&
               CleHachage == p.CleHachage && Memoire == p.Memoire && NbEcritures == p.NbEcritures;
    }
};

// After these eight half-moves Ply is 9 and White is to move, with the white king on e2 and a
// black knight on f2. The roiechec lines below therefore try an enemy piece's square, the king's
// own square, empty squares and unreadable ones.
TEST_F(Commandes, LesCommandesQuiLisentLaissentLaPositionIntacte) {
    // A game with castling rights lost, an en passant square and a capture.
    Envoyer("position startpos moves e2e4 g8f6 e4e5 d7d5 e1e2 f6g4 d2d4 g4f2");
    // An illegal move would have written lines, so silence here shows that the game was set up as
    // intended.
    ASSERT_TRUE(Ecrites.empty());
    // The quit forms are judged like the rest, by the position alone, and the loop goes on after
    // them. The last two lines repeat the whole game and add a move that cannot be played, so the
    // position must stay at Ply 9.
    const std::vector<std::string> lignes = {
        "uci",
        "isready",
        "help",
        "aide",
        "bd",
        "board",
        "echiquier",
        "lc",
        "infos",
        "info",
        "dep e4 7",
        "dep a1 9",
        "dep z9 1",
        "dep e4 0",
        "dep e4",
        "dep",
        "dep h8 9",
        "roiechec e3",
        "roiechec f2",
        "roiechec e2",
        "roiechec h8",
        "roiechec d5",
        "roiechec z9",
        "roiechec e",
        "roiechec ",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position",
        "stop",
        "setoption name Hash value 1",
        "quit",
        "q",
        "QUIT",
        "",
        "coup e2",
        "coup e9e4",
        "cp",
        "position startpos moves e2e4 g8f6 e4e5 d7d5 e1e2 f6g4 d2d4 g4f2 zz",
        "position startpos moves e2e4 g8f6 e4e5 d7d5 e1e2 f6g4 d2d4 g4f2 a1a8",
    };
    for (const std::string& ligne : lignes) {
        // Taken anew before each line, so that a change is blamed on the command that made it and
        // not on those that follow.
        const TEtatPartie avant(*Moteur);
        Envoyer(ligne);
        EXPECT_TRUE(TEtatPartie(*Moteur) == avant) << "\"" << ligne << "\" changed the position";
    }
}

struct TCasPosition {
    std::vector<std::string> Lignes;  // sent after a new game
    std::string Memoire;              // DerniereChaineMouvement afterwards
    // One more than the half-moves standing on the board: 1 at the start, 3 after e2e4 e7e5.
    int32_t Ply;
    // Counted over all the lines of the case, not just the last.
    size_t NbLignesEcrites;
};

// A list that extends the remembered one plays just the new moves; one that departs from it starts
// again from the initial position. A refused or unreadable move is not remembered, and those
// before it stay played. The illegal one writes three lines, the unreadable "zz" none.
TEST_F(Commandes, PositionSeSouvientDesCoupsJoues) {
    // The last two cases show that the memory follows "position" and not the board. After "coup
    // e2e4" it is still empty, so e2e4 is tried a second time and refused at Ply 2. After
    // "reprendre" it still holds e2e4, so e7e5 alone is tried from the starting position, where
    // White is to move, and refused at Ply 1.
    const std::vector<TCasPosition> cas = {
        {{"position startpos moves e2e4 e7e5"}, "e2e4 e7e5 ", 3, 0},
        {{"position startpos moves e2e4 e7e5", "position startpos moves e2e4 e7e5 g1f3 b8c6"},
         "e2e4 e7e5 g1f3 b8c6 ",
         5,
         0},
        {{"position startpos moves e2e4 e7e5", "position startpos moves e2e4 e7e5"},
         "e2e4 e7e5 ",
         3,
         0},
        {{"position startpos moves e2e4 e7e5", "position startpos moves d2d4"}, "d2d4 ", 2, 0},
        {{"position startpos moves e2e4 e7e5", "position startpos"}, "", 1, 0},
        {{"position startpos moves e2e4 e7e5", "position fen x moves g1f3"},
         "e2e4 e7e5 g1f3 ",
         4,
         0},
        {{"position startpos moves e2e4 e2e4"}, "e2e4 ", 2, 3},
        {{"position startpos moves e2e4 zz"}, "e2e4 ", 2, 0},
        {{"position startpos moves e2e4q e7e5"}, "e2e4q e7e5 ", 3, 0},
        {{"position startpos moves h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 g8f6 g7g8n"},
         "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 g8f6 g7g8n ",
         10,
         0},
        {{"position startpos moves h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 g8f6 g7g8"},
         "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 g8f6 ",
         9,
         3},
        {{"coup e2e4", "position startpos moves e2e4"}, "", 2, 3},
        {{"position startpos moves e2e4", "reprendre", "position startpos moves e2e4 e7e5"},
         "e2e4 ",
         1,
         3},
    };
    for (const TCasPosition& c : cas) {
        // SetUp runs once per test, not once per case, so each case needs its own new game and an
        // empty list of lines.
        NouvellePartie(*Moteur);
        Ecrites.clear();
        for (const std::string& ligne : c.Lignes) Envoyer(ligne);
        const std::string dernier = c.Lignes.back();
        EXPECT_EQ(Moteur->DerniereChaineMouvement.Vue(), c.Memoire) << dernier;
        EXPECT_EQ(Moteur->Position.Ply, c.Ply) << dernier;
        EXPECT_EQ(Ecrites.size(), c.NbLignesEcrites) << dernier;
    }
}

// The trial puts the white king on an occupied square, where Black's pieces on the eighth rank
// attack it. The pawn that stood there must come back, and the king must return to e1.
TEST_F(Commandes, RoiEchecRemetLaPieceDeLaCaseEssayee) {
    const TEtatPartie avant(*Moteur);
    Envoyer("roiechec e7");
    ASSERT_EQ(Ecrites, (std::vector<std::string>{"trait aux blancs", "Le roi serait en echec."}));
    EXPECT_TRUE(TEtatPartie(*Moteur) == avant);
    // Squares are numbered from a1 = 1 along each rank, so e7 is 6 * 8 + 5 = 53 and e1 is 5.
    EXPECT_EQ(Moteur->Position.Echiquier[53], 21);  // the black e-pawn is back on e7
    EXPECT_EQ(Moteur->Position.Pieces[RoiBlanc].Emplacement, 5);
}

}  // namespace
