// The checks of skarvolin-web on their own: what the page sends, the headers a
// request carries and the command line, each as a table of cases.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "search/modern/niveau.h"
#include "validation.h"

using nlohmann::json;

namespace {

// Already in six single-spaced fields, so NormaliserFen must return it unchanged. Cases also
// append to it to get one field too many or a line break.
const char* const Depart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What one LireRecherche call left in its outputs. Position and Go mean something only when Bon is
// true, and Erreur only when it is false.
struct TRecherche {
    bool Bon;
    std::string Position, Go, Erreur;
    TReglagesMoteur Reglages;
};

// Starts from a fresh result for each request, so settings from one case cannot leak into the
// next.
TRecherche Chercher(const json& corps) {
    TRecherche r;
    r.Bon = LireRecherche(corps, r.Position, r.Go, r.Reglages, r.Erreur);
    return r;
}

// Completes a request into a valid play request, so that a case spells out just the field it is
// about. The copy taken by value is the one changed, and a clock given by the case is kept, which
// lets the clock cases pass their own bad ones. Setting a key turns a null json into an object, so
// Jouer({}) works too.
json Jouer(json corps) {
    corps["mode"] = "play";
    if (!corps.contains("clock"))
        corps["clock"] = {{"wtime", 1000}, {"btime", 2000}, {"winc", 0}, {"binc", 5}};
    return corps;
}

}  // namespace

// This tests the form of the text alone: a board without kings is accepted here, though
// LireRecherche refuses it once the engine's rules have looked at it.
TEST(ValidationWeb, FenNormalisee) {
    // In the two length cases the board, the side and their spaces take 18 characters, so 83
    // dashes make 101 and 82 make 100, one on each side of LongueurFenMax. An Attendu of "x" means
    // accepted without comparing the result.
    struct {
        std::string Texte;
        std::string Attendu;  // empty: refused
    } cas[] = {
        {Depart, Depart},
        {"8/8/8/8/8/8/8/8   w", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"  6k1/8/8/8/8/8/8/6K1 b - -  ", "6k1/8/8/8/8/8/8/6K1 b - - 0 1"},
        {"8/8/8/8/8/8/8/8", ""},                             // one field
        {std::string(Depart) + " 7", ""},                    // seven fields
        {std::string(Depart) + "\nquit", ""},                // a line break
        {"8/8/8/8/8/8/8/8 w - - 0 1;", ""},                  // a character no FEN has
        {"8/8/8/8/8/8/8/8 w " + std::string(83, '-'), ""},   // 101 characters
        {"8/8/8/8/8/8/8/8 w " + std::string(82, '-'), "x"},  // 100: long, but a FEN
    };
    for (const auto& c : cas) {
        std::string fen, erreur;
        const bool bon = NormaliserFen(c.Texte, fen, erreur);
        // The expected outcome is read from Attendu itself, so a new row that must be refused
        // needs an empty one.
        EXPECT_EQ(bon, !c.Attendu.empty()) << c.Texte << ": " << erreur;
        if (bon && c.Attendu != "x") {
            EXPECT_EQ(fen, c.Attendu);
        }
        if (!bon) {
            EXPECT_NE(erreur.find("Bad FEN"), std::string::npos) << erreur;
        }
    }
}

// Follows a FEN and its moves through to the position line. The rows show which check stops what:
// the form checks answer "Bad moves", the rules of the game "Illegal move", and both the FEN's
// form and its content "Bad FEN".
TEST(ValidationWeb, PositionEtCoups) {
    // In these braces nlohmann makes an object of a list whose items are all pairs starting with a
    // string, and an array of other lists, so {"e2e4", "e7e5"} is an array of two moves.
    // "e2e4\nquit" falls at the length check, while "e2 e4" is short enough to reach the rules.
    // The second e2e4 is refused at half-move 2, which shows that moves are replayed in turn. In
    // the 4k2Q board White is to move while Black's king is already in check.
    struct {
        json Corps;
        std::string Attendu;  // the position line, or the start of the message
    } cas[] = {
        {Jouer({}), "position startpos"},
        {Jouer({{"fen", ""}, {"moves", json::array()}}), "position startpos"},
        {Jouer({{"moves", {"e2e4", "e7e5"}}}), "position startpos moves e2e4 e7e5"},
        {Jouer({{"fen", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -"}, {"moves", {"d1d8"}}}),
         "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1 moves d1d8"},
        {Jouer({{"moves", {"e2e5"}}}), "Illegal move e2e5"},
        {Jouer({{"moves", {"e2e4", "e2e4"}}}), "Illegal move e2e4 (half-move 2"},
        {Jouer({{"moves", {"e2e4\nquit"}}}), "Bad moves"},
        {Jouer({{"moves", {"e2 e4"}}}), "Illegal move"},
        {Jouer({{"moves", "e2e4"}}), "Bad moves"},
        {Jouer({{"moves", {42}}}), "Bad moves"},
        {Jouer({{"moves", json(std::vector<std::string>(2001, "g1f3"))}}), "Bad moves"},
        {Jouer({{"fen", "8/8/8/8/8/8/8/8 w - - 0 1"}}), "Bad FEN"},
        {Jouer({{"fen", "4k2Q/8/8/8/8/8/8/4K3 w - - 0 1"}}), "Bad FEN"},
        {Jouer({{"fen", 12}}), "Bad FEN"},
    };
    for (const auto& c : cas) {
        const TRecherche r = Chercher(c.Corps);
        // Cut short because the row with 2001 moves would otherwise flood the failure message.
        const std::string texte = c.Corps.dump().substr(0, 90);
        // The first word of Attendu decides how a row is judged, so an expected error must not
        // begin with "position".
        if (c.Attendu.rfind("position", 0) == 0) {
            EXPECT_TRUE(r.Bon) << texte << ": " << r.Erreur;
            EXPECT_EQ(r.Position, c.Attendu) << texte;
        } else {
            EXPECT_FALSE(r.Bon) << texte;
            // rfind from position 0 finds the text only at the start, so this is a prefix test:
            // rows need to give just the beginning of the message.
            EXPECT_EQ(r.Erreur.rfind(c.Attendu, 0), 0u) << texte << ": " << r.Erreur;
        }
    }
    // 2,000 half-moves are accepted: knights to and fro.
    std::vector<std::string> va_et_vient;
    // 500 rounds of 4 moves make 2,000. The knights are back home after each round, so every move
    // stays legal however long the game. With the 2001 row above, which is refused for its length
    // before its moves are judged, this pins the limit from both sides.
    for (int i = 0; i < 500; ++i)
        for (const char* c : {"g1f3", "g8f6", "f3g1", "f6g8"}) va_et_vient.push_back(c);
    EXPECT_TRUE(Chercher(Jouer({{"moves", va_et_vient}})).Bon);
}

// A Chess960 game's search: its FEN in Shredder-FEN, castling as the king
// taking its rook, read by the engine's rules under UCI_Chess960 only.
TEST(ValidationWeb, Chess960) {
    // HFhf names the files of the castling rooks, here h and f with the king between them on g. It
    // must come out of NormaliserFen letter for letter.
    const std::string depart0 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";
    // White's king on f1 and its right with the h1 rook: f1h1 castles.
    const std::string roque = "4k3/8/8/8/8/8/8/5K1R w H - 0 1";
    // Chess960 is the setting expected in Reglages, not the one sent, and it is compared on
    // accepted rows only. The e8d8 after f1h1 shows that the game goes on from the castled
    // position. The null row must behave as if the field were absent, while "yes" and 1 are
    // refused, as no other type is converted to a boolean.
    struct {
        json Corps;
        bool Chess960;
        std::string Attendu;  // the position line, or the start of the message
    } cas[] = {
        {Jouer({{"fen", depart0}, {"chess960", true}, {"moves", {"d1e3"}}}), true,
         "position fen " + depart0 + " moves d1e3"},
        {Jouer({{"fen", roque}, {"chess960", true}, {"moves", {"f1h1", "e8d8"}}}), true,
         "position fen " + roque + " moves f1h1 e8d8"},
        // Standard rules know no f1h1 castling, nor the Shredder-FEN.
        {Jouer({{"fen", roque}, {"moves", {"f1h1"}}}), false, "Bad FEN"},
        {Jouer({{"fen", "4k3/8/8/8/8/8/8/5K1R w - - 0 1"}, {"moves", {"f1h1"}}}), false,
         "Illegal move f1h1"},
        {Jouer({{"fen", roque}, {"chess960", false}, {"moves", {"f1h1"}}}), false, "Bad FEN"},
        {Jouer({{"chess960", nullptr}}), false, "position startpos"},
        {Jouer({{"chess960", "yes"}}), false, "Bad chess960"},
        {Jouer({{"chess960", 1}}), false, "Bad chess960"},
    };
    for (const auto& c : cas) {
        const TRecherche r = Chercher(c.Corps);
        const std::string texte = c.Corps.dump().substr(0, 120);
        if (c.Attendu.rfind("position", 0) == 0) {
            EXPECT_TRUE(r.Bon) << texte << ": " << r.Erreur;
            EXPECT_EQ(r.Position, c.Attendu) << texte;
            // Checks that the flag reaches the engine settings as well as the rules used to judge
            // the moves.
            EXPECT_EQ(r.Reglages.Chess960, c.Chess960) << texte;
        } else {
            EXPECT_FALSE(r.Bon) << texte;
            EXPECT_EQ(r.Erreur.rfind(c.Attendu, 0), 0u) << texte << ": " << r.Erreur;
        }
    }
}

// Covers the settings and the go line together, since the mode decides whether the clock is needed
// and whether the number of lines is kept.
TEST(ValidationWeb, NiveauLignesEtHorloge) {
    // Elo and Lignes are compared on accepted rows only; refused ones carry zeros as filler. The
    // analyse rows are built without Jouer, so they have no clock and show that none is needed.
    // The limits are tried from both sides: 999 and 1000, 2600 and 2601, and TempsMaxMs, which is
    // 24 * 3600 * 1000 = 86400000, against one more. Clock fields are read in the order wtime,
    // btime, winc, binc, so the message names the first bad one.
    struct {
        json Corps;
        bool Bon;
        int Elo, Lignes;
        std::string Go;  // or the start of the message
    } cas[] = {
        {Jouer({}), true, 0, 1, "go wtime 1000 btime 2000 winc 0 binc 5"},
        {Jouer({{"elo", 0}}), true, 0, 1, "go wtime"},
        {Jouer({{"elo", nullptr}}), true, 0, 1, "go wtime"},
        {Jouer({{"elo", 999}}), false, 0, 0, "Bad level"},
        {Jouer({{"elo", 1000}}), true, 1000, 1, "go wtime"},
        {Jouer({{"elo", 2600}}), true, 2600, 1, "go wtime"},
        {Jouer({{"elo", 2601}}), false, 0, 0, "Bad level"},
        {Jouer({{"elo", -1}}), false, 0, 0, "Bad level"},
        {Jouer({{"elo", "1500"}}), false, 0, 0, "Bad level"},
        {Jouer({{"elo", 1500.5}}), false, 0, 0, "Bad level"},
        {Jouer({{"elo", 1350}, {"human", "yes"}}), false, 0, 0, "Bad human"},
        {{{"mode", "analyse"}, {"lines", 0}}, false, 0, 0, "Bad lines"},
        {{{"mode", "analyse"}, {"lines", 1}}, true, 0, 1, "go infinite"},
        {{{"mode", "analyse"}, {"lines", 5}, {"elo", 1350}}, true, 1350, 5, "go infinite"},
        {{{"mode", "analyse"}, {"lines", 6}}, false, 0, 0, "Bad lines"},
        {{{"mode", "analyse"}, {"lines", 2.5}}, false, 0, 0, "Bad lines"},
        {Jouer({{"lines", 4}}), true, 0, 1, "go wtime"},  // a game is played on one line
        {{{"mode", "ponder"}}, false, 0, 0, "Bad search"},
        {json::object(), false, 0, 0, "Bad search"},
        {{{"mode", "play"}}, false, 0, 0, "Bad clock: wtime"},
        {{{"mode", "play"}, {"clock", 5}}, false, 0, 0, "Bad clock: wtime"},
        {Jouer({{"clock", {{"wtime", -5}, {"btime", 0}, {"winc", 0}, {"binc", 0}}}}), false, 0, 0,
         "Bad clock: wtime"},
        {Jouer({{"clock", {{"wtime", 0}, {"btime", "1000; quit"}, {"winc", 0}, {"binc", 0}}}}),
         false, 0, 0, "Bad clock: btime"},
        {Jouer({{"clock", {{"wtime", 0}, {"btime", 0}, {"winc", 0}}}}), false, 0, 0,
         "Bad clock: binc"},
        {Jouer({{"clock", {{"wtime", TempsMaxMs}, {"btime", 0}, {"winc", 0}, {"binc", 0}}}}), true,
         0, 1, "go wtime 86400000 btime 0 winc 0 binc 0"},
        {Jouer({{"clock", {{"wtime", TempsMaxMs + 1}, {"btime", 0}, {"winc", 0}, {"binc", 0}}}}),
         false, 0, 0, "Bad clock: wtime"},
        {Jouer({{"clock", {{"wtime", 1.5}, {"btime", 0}, {"winc", 0}, {"binc", 0}}}}), false, 0, 0,
         "Bad clock: wtime"},
    };
    for (const auto& c : cas) {
        const TRecherche r = Chercher(c.Corps);
        const std::string texte = c.Corps.dump();
        // ASSERT rather than EXPECT: after a wrong outcome the fields compared below would hold
        // nothing worth reading.
        ASSERT_EQ(r.Bon, c.Bon) << texte << ": " << r.Erreur;
        if (c.Bon) {
            // A prefix test, so "go wtime" is enough for rows that are not about the clock values.
            EXPECT_EQ(r.Go.rfind(c.Go, 0), 0u) << texte << ": " << r.Go;
            EXPECT_EQ(r.Reglages.Elo, c.Elo) << texte;
            EXPECT_EQ(r.Reglages.Lignes, c.Lignes) << texte;
        } else {
            EXPECT_EQ(r.Erreur.rfind(c.Go, 0), 0u) << texte << ": " << r.Erreur;
        }
    }
    // The Human-like time switch: on unless the page says false.
    EXPECT_TRUE(Chercher(Jouer({{"elo", 1350}})).Reglages.Humain);
    EXPECT_TRUE(Chercher(Jouer({{"elo", 1350}, {"human", true}})).Reglages.Humain);
    // A boolean false is what turns it off; the "yes" row above shows that another type is refused
    // instead.
    EXPECT_FALSE(Chercher(Jouer({{"elo", 1350}, {"human", false}})).Reglages.Humain);
}

TEST(ValidationWeb, NiveauxDuCalibrage) {
    // The levels offered come from the engine's calibration: each below its full
    // strength and taken as a search's elo, with the measure of the row at its
    // elo, and every measured row below the top offered; Full strength last,
    // with the top row's measure.
    const json niveaux = NiveauxProposes();
    // One named level and Full strength at the least. It has to stop the test, since back() below
    // needs a list that is not empty.
    ASSERT_GE(niveaux.size(), 2u);
    const std::span<const TNiveau> rangs = CalibrageNiveaux();
    const json& complet = niveaux.back();
    EXPECT_EQ(complet["elo"], 0);
    EXPECT_EQ(complet["name"], "Full strength");
    // value gives 0 when the key was left out, which is also what an unmeasured row holds, so both
    // cases compare equal. This relies on the last calibration row being the one at EloNiveauMax.
    EXPECT_EQ(complet.value("measured", 0), rangs.back().Mesure);
    int avant = 0;
    size_t mesures = 0;
    // Leaves out the last entry, Full strength, whose elo of 0 would break the rising order.
    // Writing k + 1 < size avoids subtracting from an unsigned size.
    for (size_t k = 0; k + 1 < niveaux.size(); ++k) {
        const json& n = niveaux[k];
        const int elo = n["elo"].get<int>();
        EXPECT_GT(elo, avant) << n.dump();
        EXPECT_GE(elo, EloNiveauMin) << n.dump();
        EXPECT_LT(elo, EloNiveauMax) << n.dump() << ": beyond the full strength";
        avant = elo;
        // The list and the check of elo must agree: a level the page offers has to be accepted
        // when it is sent back.
        const TRecherche r = Chercher(Jouer({{"elo", elo}}));
        EXPECT_TRUE(r.Bon) << n.dump() << ": " << r.Erreur;
        const TNiveau niveau = NiveauDeElo(elo);
        EXPECT_EQ(n.value("measured", 0), niveau.Mesure) << n.dump();
        // extrapolated is expected only beside a measure, and only when the opponent's elo differs
        // from the level's own.
        EXPECT_EQ(n.value("extrapolated", false), niveau.Mesure != 0 && niveau.Adversaire != elo)
            << n.dump();
        // The comparison adds 1 or 0, counting the levels that have a measure.
        mesures += niveau.Mesure != 0;
    }
    size_t rangsMesures = 0;
    for (size_t k = 0; k + 1 < rangs.size(); ++k) rangsMesures += rangs[k].Mesure != 0;
    // Every level offered already agreed with its row above; this catches the reverse. A measured
    // row added to the calibration without a name in NiveauxProposes raises rangsMesures but not
    // mesures.
    EXPECT_EQ(mesures, rangsMesures) << "a measured row without a level named for it";
}

TEST(ValidationWeb, CorpsEtNumeroDeRecherche) {
    // "[1, 2]", "12" and "null" are valid JSON and are refused for not being objects; the others
    // do not parse.
    for (const char* texte : {"{not json", "[1, 2]", "", "12", "{\"a\": 1", "null"}) {
        json corps;
        std::string erreur;
        EXPECT_FALSE(LireCorps(texte, corps, erreur)) << texte;
        EXPECT_EQ(erreur.rfind("Malformed", 0), 0u);
    }
    json corps;
    std::string erreur;
    // Brackets nested 30,000 deep are well-formed JSON, but an array. The point is that such depth
    // ends in an ordinary refusal.
    EXPECT_FALSE(LireCorps(std::string(30000, '[') + std::string(30000, ']'), corps, erreur));
    EXPECT_TRUE(LireCorps(" {\"mode\": \"play\"} ", corps, erreur));
    EXPECT_EQ(corps["mode"], "play");

    // 2147483647 is the largest int and 2147483648 the first value beyond it. The absent id and an
    // explicit 0 give the same result.
    struct {
        json Corps;
        int Attendu;  // -1: refused
    } cas[] = {
        {json::object(), 0},
        {{{"id", 7}}, 7},
        {{{"id", 0}}, 0},
        {{{"id", 2147483647}}, 2147483647},
        {{{"id", 2147483648LL}}, -1},
        {{{"id", -3}}, -1},
        {{{"id", "5"}}, -1},
        {{{"id", 1.5}}, -1},
    };
    for (const auto& c : cas) {
        // -99 is expected by no row, so a call that returned true without writing id would show.
        int id = -99;
        EXPECT_EQ(LireIdRecherche(c.Corps, id, erreur), c.Attendu >= 0) << c.Corps.dump();
        if (c.Attendu >= 0) {
            EXPECT_EQ(id, c.Attendu);
        }
    }
}

TEST(ValidationWeb, EntetesHostEtOrigin) {
    const std::vector<std::string> permis = HotesPermis("127.0.0.2", 8080);
    EXPECT_EQ(permis, (std::vector<std::string>{"127.0.0.2:8080", "127.0.0.1:8080",
                                                "localhost:8080", "[::1]:8080"}));
    // One unknown name spoils the whole list, wherever it stands. The comparison is character by
    // character: a missing port, capitals or a trailing space are each enough for a refusal.
    struct {
        std::vector<std::string> Entetes;
        bool Bon;
    } cas[] = {
        {{"127.0.0.1:8080"}, true},
        {{"localhost:8080", "[::1]:8080"}, true},
        {{}, false},
        {{"evil.example:80"}, false},
        {{"127.0.0.1:8080", "evil.example:80"}, false},  // whichever comes first
        {{"evil.example:80", "127.0.0.1:8080"}, false},
        {{"127.0.0.1"}, false},  // the port is part of it
        {{"127.0.0.1:8081"}, false},
        {{"LOCALHOST:8080"}, false},
        {{"127.0.0.1:8080 "}, false},
    };
    for (const auto& c : cas) {
        std::string erreur;
        EXPECT_EQ(VerifierHotes(c.Entetes, permis, erreur), c.Bon)
            << (c.Entetes.empty() ? "(none)" : c.Entetes[0]);
        if (!c.Bon) {
            EXPECT_EQ(erreur.rfind("Forbidden", 0), 0u);
        }
    }
    std::string erreur;
    VerifierHotes({std::string(500, 'h')}, permis, erreur);
    // The fixed words take 29 characters and the name is cut to 100, so the message has 129.
    EXPECT_LT(erreur.size(), 150u);  // a hostile name is not echoed whole

    EXPECT_TRUE(OriginePermise("", "127.0.0.1:8080"));
    EXPECT_TRUE(OriginePermise("http://127.0.0.1:8080", "127.0.0.1:8080"));
    EXPECT_FALSE(OriginePermise("http://evil.example", "127.0.0.1:8080"));
    // The scheme is part of the comparison, so the same host and port under https is another
    // origin.
    EXPECT_FALSE(OriginePermise("https://127.0.0.1:8080", "127.0.0.1:8080"));
    // Browsers send the word null as the Origin of a page that has no origin of its own, such as a
    // sandboxed frame. It is not the same as an absent header.
    EXPECT_FALSE(OriginePermise("null", "127.0.0.1:8080"));

    EXPECT_TRUE(EstTypeJson("application/json"));
    EXPECT_TRUE(EstTypeJson("application/json; charset=utf-8"));
    EXPECT_FALSE(EstTypeJson("text/plain"));
    EXPECT_FALSE(EstTypeJson(""));
    // The type must stand at the very start, not just occur somewhere in the text.
    EXPECT_FALSE(EstTypeJson("text/application/json"));
}

TEST(ValidationWeb, CheminDesRequetes) {
    // Dot segments come out decoded but not resolved, so whoever opens files from the path must
    // deal with them. "/bad%2" stops one digit short and "/bad%zz" has digits that are not
    // hexadecimal. The %00 is refused although text follows it.
    struct {
        const char* Cible;
        const char* Attendu;  // null: refused
    } cas[] = {
        {"/", "/"},
        {"/index.html?v=2", "/index.html"},
        {"/vendor/chess.js/chess.js", "/vendor/chess.js/chess.js"},
        {"/%2e%2e/%2E%2E/etc/passwd", "/../../etc/passwd"},  // decoded, then found nowhere
        {"/a%20b", "/a b"},
        {"/index.html%00.png", nullptr},
        {"/bad%2", nullptr},
        {"/bad%zz", nullptr},
        {"index.html", nullptr},
        {"http://evil.example/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cas) {
        std::string chemin;
        const bool bon = DecoderChemin(c.Cible, chemin);
        EXPECT_EQ(bon, c.Attendu != nullptr) << c.Cible;
        // After a refusal chemin may hold the part decoded so far, so it is compared only on
        // success.
        if (bon) {
            EXPECT_EQ(chemin, c.Attendu) << c.Cible;
        }
    }
}

TEST(ValidationWeb, AdressesDeBouclage) {
    for (const char* hote :
         {"127.0.0.1", "127.0.0.2", "127.255.255.255", "localhost", "::1", "[::1]"})
        EXPECT_TRUE(EstBouclage(hote)) << hote;
    for (const char* hote : {"0.0.0.0", "::", "192.168.1.10", "128.0.0.1", "127.0.0", "127.0.0.1.5",
                             "127.0.0.256", " 127.0.0.1", "127.0.0.1x", "127.-1.0.1", "127.0.0.+1",
                             "", "localhost.evil.example", "[::]"})
        EXPECT_FALSE(EstBouclage(hote)) << hote;
}

TEST(ValidationWeb, LigneDeCommande) {
    // Rows without --host expect the default host. A lone --verbose and one followed by a value
    // fail at different places in LireOptions but must give the same message. --allow-remote is
    // tried before and after --host, as its place must not matter.
    struct {
        std::vector<const char*> Mots;
        bool Bon;
        const char* Attendu;  // a part of the message, or the host
    } cas[] = {
        {{}, true, "127.0.0.1"},
        {{"--port", "0", "--host", "localhost"}, true, "localhost"},
        {{"--port", "65535"}, true, "127.0.0.1"},
        {{"--port", "65536"}, false, "bad port"},
        {{"--port", "-1"}, false, "bad port"},
        {{"--port", "80x"}, false, "bad port"},
        {{"--port", ""}, false, "bad port"},
        {{"--port"}, false, "--port needs a value"},
        {{"--engine"}, false, "--engine needs a value"},
        {{"--verbose"}, false, "unknown option --verbose"},
        {{"--verbose", "1"}, false, "unknown option --verbose"},
        {{"--host", "0.0.0.0"}, false, "--allow-remote"},
        {{"--host", "192.168.1.10"}, false, "--allow-remote"},
        {{"--host", "::"}, false, "--allow-remote"},
        {{"--host", "0.0.0.0", "--allow-remote"}, true, "0.0.0.0"},
        {{"--allow-remote", "--host", "::"}, true, "::"},
    };
    for (const auto& c : cas) {
        // LireOptions starts at argv[1], so the program name has to fill the first place.
        std::vector<const char*> argv = {"skarvolin-web"};
        argv.insert(argv.end(), c.Mots.begin(), c.Mots.end());
        TOptions options;
        std::string erreur;
        const bool bon = LireOptions(static_cast<int>(argv.size()), argv.data(), options, erreur);
        const std::string texte = c.Mots.empty() ? "(none)" : c.Mots[0];
        ASSERT_EQ(bon, c.Bon) << texte << ": " << erreur;
        if (bon) {
            EXPECT_EQ(options.Hote, c.Attendu) << texte;
        } else {
            // Searched anywhere in the message, since --allow-remote comes near its end, after the
            // host.
            EXPECT_NE(erreur.find(c.Attendu), std::string::npos) << texte << ": " << erreur;
        }
    }
    TOptions options;
    std::string erreur;
    const char* argv[] = {"skarvolin-web", "--port", "0", "--engine", "/x/y"};
    // The 5 counts the program name too. Port 0 is accepted as a value of its own, not taken as
    // missing, and Distant stays false because no option set it.
    ASSERT_TRUE(LireOptions(5, argv, options, erreur));
    EXPECT_EQ(options.Port, 0);
    EXPECT_EQ(options.Moteur, "/x/y");
    EXPECT_FALSE(options.Distant);
}
