/*
 * Turns the raw text and JSON a web client sends, and the command line, into values the server can
 * act on, refusing what breaks their rules. A request body passes LireCorps first, because the
 * readers after it look up keys in a JSON object. LireRecherche then settles the engine settings,
 * has NormaliserFen tidy the board text and VerifierPartie judge the game, and builds the position
 * and go lines from what they accepted. Checks stop at the first failure, so outputs may be partly
 * written and count only after a true return.
 */
#include "validation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "regles.h"
#include "search/modern/niveau.h"

using nlohmann::json;

namespace {

// A whole number field of the request within [min, max], or its default when
// absent or null.
bool LireEntierBorne(const json& corps, const char* champ, int min, int max, int defaut,
                     int& valeur) {
    // Written before the checks, so a refused value leaves the default behind, not what the caller
    // had.
    valeur = defaut;
    // contains comes first because operator[] on a const json needs the key to exist.
    if (!corps.contains(champ) || corps[champ].is_null()) return true;
    if (!corps[champ].is_number_integer()) return false;
    // Read in 64 bits so that the range is tested before the value is narrowed: 4294967297 is
    // refused rather than becoming 1.
    const long long v = corps[champ].get<long long>();
    if (v < min || v > max) return false;
    valeur = static_cast<int>(v);
    return true;
}

int ValeurHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool LireCorps(const std::string& texte, json& corps, std::string& erreur) {
    // The false turns exceptions off: a parse failure comes back as a discarded value. Valid JSON
    // such as [1, 2] gets past the parse and falls at the object test.
    corps = json::parse(texte, nullptr, false);
    if (corps.is_discarded() || !corps.is_object()) {
        erreur = "Malformed request: the body must be a JSON object";
        return false;
    }
    return true;
}

bool NormaliserFen(const std::string& texte, std::string& fen, std::string& erreur) {
    if (texte.size() > LongueurFenMax) {
        erreur = "Bad FEN: longer than " + std::to_string(LongueurFenMax) + " characters";
        return false;
    }
    // isalnum needs the cast, since a negative char is undefined behaviour there. Tabs and line
    // breaks are refused here, before the split below could take them for separators.
    for (char c : texte)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-' && c != ' ') {
            erreur = "Bad FEN: it holds a character that no FEN has";
            return false;
        }
    std::istringstream flux(texte);
    std::vector<std::string> champs;
    for (std::string champ; flux >> champ;) champs.push_back(champ);
    if (champs.size() < 2 || champs.size() > 6) {
        erreur = "Bad FEN: it needs from 2 to 6 fields (board, side to move, ...)";
        return false;
    }
    // Indexed by field, so the first two entries are never read: two fields are already required.
    // A board and w gain "- - 0 1".
    static const char* defauts[6] = {"", "", "-", "-", "0", "1"};
    for (size_t i = champs.size(); i < 6; ++i) champs.push_back(defauts[i]);
    fen.clear();
    for (const std::string& champ : champs) fen += (fen.empty() ? "" : " ") + champ;
    return true;
}

// position is written once the game is accepted but before mode and clock are read, so it can be
// set although the result is false.
bool LireRecherche(const json& corps, std::string& position, std::string& go,
                   TReglagesMoteur& reglages, std::string& erreur) {
    // elo: absent, null or 0 for full strength.
    if (!LireEntierBorne(corps, "elo", 0, EloNiveauMax, 0, reglages.Elo) ||
        (reglages.Elo != 0 && reglages.Elo < EloNiveauMin)) {
        // The range lets 0 through, so the gap between 0 and EloNiveauMin needs the second test
        // above.
        erreur = "Bad level: elo must be 0 (full strength) or from " +
                 std::to_string(EloNiveauMin) + " to " + std::to_string(EloNiveauMax);
        return false;
    }
    // human: absent for a person's time at a level (the engine's default).
    const json humain = corps.value("human", json(true));
    // An explicit null gets here as null, not as the default, and is refused, unlike for elo,
    // lines and chess960.
    if (!humain.is_boolean()) {
        erreur = "Bad human: true or false";
        return false;
    }
    reglages.Humain = humain.get<bool>();
    if (!LireEntierBorne(corps, "lines", 1, LignesMax, 1, reglages.Lignes)) {
        erreur = "Bad lines: from 1 to " + std::to_string(LignesMax);
        return false;
    }
    // chess960: absent, null or false for standard chess.
    reglages.Chess960 = false;
    if (corps.contains("chess960") && !corps["chess960"].is_null()) {
        if (!corps["chess960"].is_boolean()) {
            erreur = "Bad chess960: true or false";
            return false;
        }
        reglages.Chess960 = corps["chess960"].get<bool>();
    }
    std::string fen;
    // fen stays empty for an absent, null or empty text, which stands for the start position
    // below. A text of spaces is not empty, and NormaliserFen refuses it for having no fields.
    if (corps.contains("fen") && !corps["fen"].is_null()) {
        if (!corps["fen"].is_string()) {
            erreur = "Bad FEN: it must be a string";
            return false;
        }
        const std::string texte = corps["fen"].get<std::string>();
        if (!texte.empty() && !NormaliserFen(texte, fen, erreur)) return false;
    }
    std::vector<std::string> coups;
    if (corps.contains("moves")) {
        const json& liste = corps["moves"];
        if (!liste.is_array() || liste.size() > static_cast<size_t>(MaximumCoupsPartie())) {
            erreur = "Bad moves: a list of at most " + std::to_string(MaximumCoupsPartie()) +
                     " moves is needed";
            return false;
        }
        for (const json& c : liste) {
            // Type and length alone are judged here: "e2 e4" has five characters, gets past, and
            // is left to VerifierPartie.
            if (!c.is_string() || c.get<std::string>().size() > 5) {
                erreur = "Bad moves: each move is a text such as e2e4 or e7e8q";
                return false;
            }
            coups.push_back(c.get<std::string>());
        }
    }
    // An empty message means the game is accepted. Chess960 must be read by now, as it decides the
    // rules applied, and the position line must wait, as it joins these texts unescaped.
    erreur = VerifierPartie(fen, coups, reglages.Chess960);
    if (!erreur.empty()) return false;

    position = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!coups.empty()) position += " moves";
    for (const std::string& c : coups) position += " " + c;

    const std::string mode = corps.value("mode", std::string());
    if (mode == "analyse") {
        // An analysis returns before the clock is read, so it needs none, and it keeps its number
        // of lines.
        go = "go infinite";
        return true;
    }
    if (mode != "play") {
        erreur = "Bad search: mode must be play or analyse";
        return false;
    }
    reglages.Lignes = 1;  // a game is played on one line
    go = "go";
    const json horloge = corps.value("clock", json::object());
    for (const char* champ : {"wtime", "btime", "winc", "binc"}) {
        // The order of these tests matters: a clock that is no object, or lacks the key, must be
        // caught before operator[] is used on it. An absent clock is an empty object and fails at
        // wtime.
        if (!horloge.is_object() || !horloge.contains(champ) ||
            !horloge[champ].is_number_integer() || horloge[champ].get<long long>() < 0 ||
            horloge[champ].get<long long>() > TempsMaxMs) {
            erreur = std::string("Bad clock: ") + champ + " must be a number of milliseconds";
            return false;
        }
        go += std::string(" ") + champ + " " + std::to_string(horloge[champ].get<long long>());
    }
    return true;
}

bool LireIdRecherche(const json& corps, int& id, std::string& erreur) {
    // The page numbers its searches, so that it knows their events even before
    // the answer to its request reaches it.
    const json valeur = corps.value("id", json(0));
    // Compared in 64 bits, so 2147483648 is refused before the cast. id is untouched on refusal.
    if (!valeur.is_number_integer() || valeur.get<long long>() < 0 ||
        valeur.get<long long>() > std::numeric_limits<int>::max()) {
        erreur = "Bad search: id must be a positive whole number";
        return false;
    }
    id = static_cast<int>(valeur.get<long long>());
    return true;
}

json NiveauxProposes() {
    struct TNom {
        int Elo;
        const char* Nom;
    };
    // Keep the rows in rising elo: the loop below stops at the first one that reaches
    // EloNiveauMax.
    static constexpr TNom noms[] = {
        {1000, "Beginner"},
        {1200, "Novice"},
        {1350, "Casual"},
        {1500, "Club"},
        {1650, "Strong club"},
        {1800, "Expert"},
        {2000, "Candidate master"},
        {2200, "Master"},
        {2400, "International master"},
        {2600, "Grandmaster"},
    };
    // What the calibration measured at elo, if it has a row there.
    const auto mesure = [](json& niveau, int elo) {
        for (const TNiveau& r : CalibrageNiveaux()) {
            // A Mesure of 0 counts as no measurement, and the keys are then left out rather than
            // set to 0 or false.
            if (r.Elo != elo || r.Mesure == 0) continue;
            niveau["measured"] = r.Mesure;
            if (r.Adversaire != r.Elo) niveau["extrapolated"] = true;
        }
    };
    json niveaux = json::array();
    for (const TNom& n : noms) {
        if (n.Elo >= EloNiveauMax) break;  // the top of the scale is Full strength
        json niveau = {{"elo", n.Elo}, {"name", n.Nom}};
        mesure(niveau, n.Elo);
        niveaux.push_back(niveau);
    }
    json complet = {{"elo", 0}, {"name", "Full strength"}};
    // This entry is sent as elo 0, but its measure is looked up at the top of the scale.
    mesure(complet, EloNiveauMax);
    niveaux.push_back(complet);
    return niveaux;
}

std::vector<std::string> HotesPermis(const std::string& hote, int port) {
    std::vector<std::string> hotes;
    for (const std::string& nom :
         {hote, std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")})
        hotes.push_back(nom + ":" + std::to_string(port));
    return hotes;
}

bool VerifierHotes(const std::vector<std::string>& entetes, const std::vector<std::string>& permis,
                   std::string& erreur) {
    if (entetes.empty()) {
        erreur = "Forbidden: no host name";
        return false;
    }
    // The match is exact, port and letter case included, so LOCALHOST:8080 is refused.
    for (const std::string& h : entetes)
        if (std::find(permis.begin(), permis.end(), h) == permis.end()) {
            erreur = "Forbidden: unknown host name " + h.substr(0, 100);
            return false;
        }
    return true;
}

bool OriginePermise(const std::string& origine, const std::string& hote) {
    // This compares two headers with each other; whether hote is a name this server answers to is
    // for VerifierHotes to say.
    return origine.empty() || origine == "http://" + hote;
}

bool EstTypeJson(const std::string& type) {
    return type.rfind("application/json", 0) == 0;
}

bool DecoderChemin(std::string_view cible, std::string& chemin) {
    // The query is cut before decoding, so an escaped %3F stays in the path as a question mark.
    // Without a query, npos keeps the whole target.
    cible = cible.substr(0, cible.find('?'));
    if (cible.empty() || cible[0] != '/') return false;
    chemin.clear();
    for (size_t i = 0; i < cible.size(); ++i) {
        char c = cible[i];
        if (c == '%') {
            // Both digits must lie inside the path: in "/bad%2" the % is at 4 and the size is 6,
            // so 4 + 2 < 6 fails.
            const int fort = i + 2 < cible.size() ? ValeurHexa(cible[i + 1]) : -1;
            const int faible = fort >= 0 ? ValeurHexa(cible[i + 2]) : -1;
            if (faible < 0) return false;
            // %2e gives 2 * 16 + 14 = 46, a dot. Decoded characters are not scanned again, so
            // %2541 gives %41.
            c = static_cast<char>(fort * 16 + faible);
            i += 2;
        }
        if (c == '\0') return false;
        chemin += c;
    }
    return true;
}

bool EstBouclage(const std::string& hote) {
    if (hote == "localhost" || hote == "::1" || hote == "[::1]") return true;
    std::istringstream flux(hote);
    int octets[4];
    char point = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (!flux.get(point) || point != '.')) return false;
        if (!std::isdigit(flux.peek()) || !(flux >> octets[i]) || octets[i] > 255) return false;
    }
    return flux.peek() == std::char_traits<char>::eof() && octets[0] == 127;
}

bool LireOptions(int argc, const char* const* argv, TOptions& options, std::string& erreur) {
    for (int i = 1; i < argc; ++i) {
        const std::string mot = argv[i];
        if (mot == "--allow-remote") {
            options.Distant = true;
            continue;
        }
        if (i + 1 >= argc) {
            erreur = mot == "--port" || mot == "--host" || mot == "--engine"
                         ? mot + " needs a value"
                         : "unknown option " + mot;
            return false;
        }
        // The next word is taken as the value whatever it looks like, even if it starts with
        // dashes.
        const std::string valeur = argv[++i];
        if (mot == "--port") {
            char* fin = nullptr;
            const long port = std::strtol(valeur.c_str(), &fin, 10);
            // fin must have reached the end, which refuses 80x. An empty text also leaves it at
            // the end, hence the separate test. A number too big for long is clamped by strtol and
            // fails the range.
            if (valeur.empty() || *fin != 0 || port < 0 || port > 65535) {
                erreur = "bad port " + valeur;
                return false;
            }
            options.Port = static_cast<int>(port);
        } else if (mot == "--host") {
            options.Hote = valeur;
        } else if (mot == "--engine") {
            options.Moteur = valeur;
        } else {
            erreur = "unknown option " + mot;
            return false;
        }
    }
    // Judged after the loop, so --allow-remote may stand before or after --host.
    if (!EstBouclage(options.Hote) && !options.Distant) {
        erreur = "--host " + options.Hote +
                 " may be reached from other machines, and the board has no password: "
                 "add --allow-remote if that is meant";
        return false;
    }
    return true;
}
