// What skarvolin-web checks before it acts, as pure functions of text and JSON:
// the request bodies, the FEN and moves of a search, the Host and Origin headers,
// and the command line. Nothing here knows of HTTP or sockets, so each rule is
// tested on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur_uci.h"

// ---- Limits -----------------------------------------------------------------

constexpr int PortParDefaut = 8080;
constexpr std::size_t TailleRequeteMax = 64 * 1024;  // bytes of a request body
constexpr std::size_t LongueurFenMax = 100;
constexpr int LignesMax = 5;                          // lines an analysis shows
constexpr long long TempsMaxMs = 24LL * 3600 * 1000;  // bound on a clock value

// ---- Request bodies ---------------------------------------------------------

// The body as a JSON object; false with the page's message otherwise.
bool LireCorps(const std::string& texte, nlohmann::json& corps, std::string& erreur);

// The FEN as the engine gets it: its fields separated by one space, the missing
// trailing ones filled in. Only the characters a FEN can hold get through, so no
// line break can ever reach the engine.
bool NormaliserFen(const std::string& texte, std::string& fen, std::string& erreur);

// The position and go lines of a search request, and the engine's settings for
// it, every part checked (the position and moves with the engine's own rules).
bool LireRecherche(const nlohmann::json& corps, std::string& position, std::string& go,
                   TReglagesMoteur& reglages, std::string& erreur);

// The number the page gave its search (0 when absent: the engine picks the next).
bool LireIdRecherche(const nlohmann::json& corps, int& id, std::string& erreur);

// ---- Levels -----------------------------------------------------------------

// The levels the page offers, from the weakest, Full strength last (elo 0): a
// name, the elo sent, and where the engine's calibration has a measured row at
// that elo, its measure ("measured", "extrapolated" when the match was against
// a stronger Stockfish). Only levels below the engine's full strength.
nlohmann::json NiveauxProposes();

// ---- Headers and paths ------------------------------------------------------

// The Host values this server answers to when it listens on hote:port.
std::vector<std::string> HotesPermis(const std::string& hote, int port);

// Every Host header of a request must be one of permis, and there must be one: a
// second header must not pass where the first is checked. False with the reason.
bool VerifierHotes(const std::vector<std::string>& entetes, const std::vector<std::string>& permis,
                   std::string& erreur);

// A POST from a page of this server only: no Origin (not a browser's cross-site
// request), or this server's own (hote is the request's Host).
bool OriginePermise(const std::string& origine, const std::string& hote);

// Whether a Content-Type names a JSON body.
bool EstTypeJson(const std::string& type);

// The path of a request target: the query left out and the %XX escapes decoded.
// False for a target that is no absolute path, a bad escape, or a NUL.
bool DecoderChemin(std::string_view cible, std::string& chemin);

// ---- Command line -----------------------------------------------------------

struct TOptions {
    int Port = PortParDefaut;
    std::string Hote = "127.0.0.1";
    bool Distant = false;  // --allow-remote: another address than loopback is meant
    std::string Moteur;
};

// Whether the address is one of this machine's loopback ones (127.0.0.0/8, ::1,
// localhost), which no other machine can reach.
bool EstBouclage(const std::string& hote);

// argv[1..argc-1] into options; false with the reason.
bool LireOptions(int argc, const char* const* argv, TOptions& options, std::string& erreur);
