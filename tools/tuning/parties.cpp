// skarvolin-parties: self-play games for the evaluation tuner. Each game starts
// from the initial position and a few random plies, is played by the engine's
// search at a fixed depth (with a node cap), and ends by mate, stalemate, the
// fifty-move rule, threefold repetition, bare material, a long decisive score or
// a ply cap. Every quiet position of the game (not in check, no winning capture
// on the board, the searched move not a capture) is written as "FEN;result",
// the result for white: 1, 0.5 or 0.
//
// skarvolin-parties GAMES OUTPUT [--threads N] [--depth D] [--nodes N] [--seed S]
//                   [--modern 1] [--wdl 1] [--bin 1] [--openings EPD] [--first G]
//                   [--resume 1] [--nnue FILE] [--win-score S] [--win-plies N]
//                   [--draw-score S] [--draw-plies N] [--draw-after P]
//
// --modern 1 plays the games with the modern search (one thread, a table of its
// own per game) instead of the classic one. --wdl 1 writes every position
// searched whose score is not a mate, as "FEN;result;score;game": the score of
// the search for the side to move, and the game's number (tools/tuning/wdl.py fits the
// win/draw/loss model of UCI_ShowWDL to them). --bin 1 writes the quiet positions
// as the network's training records (tools/nnue/donnees.h: the board, the
// search's score and the result), appended to OUTPUT. --openings EPD starts each
// game from one of the file's positions or the initial one, before the random
// plies. --first G numbers the games from G (GAMES more are played); with the
// same seed, runs from 0 and from G make the same games as one long run.
// --resume 1 (with --bin 1) goes on with a file an interrupted run left: the
// records of its last game, which may be cut short, are dropped, and the games
// from that one up to game GAMES - 1 are played. --nnue FILE has the modern
// search evaluate with that network (src/eval/nnue's format, or <embedded>);
// without it the modern search plays with the tapered evaluation.
//
// A game ends as won when both sides' scores are at least --win-score (1000)
// for the side ahead, --win-plies (8) plies in a row; as drawn, when
// --draw-plies is not 0, once both sides' scores have stayed within
// --draw-score of zero that many plies in a row, from ply --draw-after of the
// game on (both 0 by default: no draw is adjudicated).
//
// With --bin 1 the run keeps OUTPUT.json beside the records, the file's
// manifest (tools/nnue/README.md): what made it (the modern bench of this
// build, the network's SHA-256, the settings, the commit, the command), the
// games and their seeds, and the records, rewritten at every flush and at the
// end. A run that appends to OUTPUT or resumes it refuses one whose manifest
// says another engine, network, seed or settings made it.
//
// Game g is played from the random seed S + g alone and its searches
// depend on nothing else, so the output is the same from run to run whatever the number of
// threads: games are written in their order, each played by a search whose
// state is new or emptied.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/bench.h"
#include "eval/nnue/reseau_nnue.h"
#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "nnue/donnees.h"
#include "nnue/sha256.h"
#include "position/attaques.h"
#include "position/bitboards.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/nouvelle_partie.h"
#include "search/classic/recherche.h"
#include "search/classic/reflechir.h"
#include "search/modern/chercheur.h"

const char* CommitConstruit();  // cmake/commit.cmake

namespace {

struct TReglages {
    int32_t Parties = 0;
    int32_t Fils = 1;
    int32_t Profondeur = 5;
    uint64_t Noeuds = 300000;
    uint64_t Graine = 1;
    int32_t PliesAleatoiresMin = 6;
    int32_t PliesAleatoiresMax = 10;
    int32_t PlyMax = 400;                 // a game this long is a draw
    int32_t SeuilGain = 1000;             // a score this large for both sides...
    int32_t PliesGain = 8;                // ...this many plies in a row decides the game
    int32_t SeuilNulle = 0;               // scores within this of zero...
    int32_t PliesNulle = 0;               // ...this many plies in a row draw the game (0: never)...
    int32_t DebutNulle = 0;               // ...from this ply of the game on
    int32_t SeuilOuverture = 250;         // a random opening scored past this is played again
    bool Moderne = false;                 // the modern search plays
    bool Wdl = false;                     // every position with its score, not only the quiet ones
    bool Binaire = false;                 // the network's records, not text
    int32_t Premiere = 0;                 // the first game's number
    bool Reprendre = false;               // --resume 1
    std::string Reseau;                   // the modern search evaluates with this network
    std::vector<std::string> Ouvertures;  // FENs a game may start from
};

inline constexpr int32_t TableModerneMo = 16;  // MiB of a game's modern table

// The last complete iteration's score, side to move's view.
struct TScoreVu {
    int32_t Score = 0;
};

void NeRienEcrire(void*, const std::string_view*, int32_t) {}
void NoterScore(void* contexte, const TRapport& r) {
    if (r.Genre == TGenreRapport::FinIteration) static_cast<TScoreVu*>(contexte)->Score = r.Score;
}

// Searches the position and answers the move and its score (side to move's);
// moderne, when not null, is the modern search that plays.
TCoupLigne Chercher(TSkarvolin& moteur, TChercheurModerne* moderne, const TReglages& r,
                    int32_t profondeur, int32_t& score) {
    if (moderne != nullptr) {
        TDemande d = DemandeVide();
        d.Go.Profondeur = profondeur;
        d.Go.Noeuds = r.Noeuds;
        const TResultatRecherche res = RechercherModerne(*moderne, moteur.Position, CanalMuet, d);
        score = res.Score;
        return res.Trouve ? res.Coup : TCoupLigne{-1, -1, -1, -1};
    }
    TScoreVu vu;
    const TCanal canal = {&vu, NeRienEcrire, NoterScore};
    TLimites limites = LimitesSansChrono();
    limites.Profondeur = profondeur;
    limites.Noeuds = r.Noeuds;
    const TResultatRecherche res = Rechercher(moteur.Chercheur(), canal, limites);
    score = vu.Score;
    return res.Trouve ? res.Coup : TCoupLigne{-1, -1, -1, -1};
}

bool EstPrise(const TPosition& pos, const TCoupLigne& c) {
    if (pos.Echiquier[c.Arrivee] != 0 || c.Promotion != AucunePromotion) return true;
    return pos.Pieces[c.Piece].Type == Pion && c.Arrivee == pos.PriseEnPassant;
}

// A capture the side to move wins something with: a piece worth more than the
// capturer, or one no enemy piece guards.
bool PriseGagnante(TPosition& pos) {
    GenererCoups(pos);
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t eux = 3 - pos.Trait;
    const TListeCoups& l = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= l.NbCoups; ++i) {
        const TEntreeCoup& c = l.Coups[i];
        if (c.Promotion != AucunePromotion) return true;
        const int32_t victime = pos.Echiquier[c.Arrivee];
        if (victime == 0) continue;
        if (pos.Pieces[victime].Valeur > pos.Pieces[c.Piece].Valeur) return true;
        const uint64_t occ = Occupees(b) & ~Bit(pos.Pieces[c.Piece].Emplacement);
        // The victim's side defends its square as a king of that side would be attacked.
        if (!CaseAttaquee(b, c.Arrivee, eux, occ, b.Camp[pos.Trait] & ~Bit(c.Arrivee)) &&
            !CaseAttaquee(b, c.Arrivee, pos.Trait == Blanc ? Noir : Blanc, occ,
                          b.Camp[eux] & ~Bit(c.Arrivee)))
            return true;
    }
    return false;
}

// The FENs of an EPD file (4 or 6 fields), comments and blank lines left out.
bool LireOuvertures(const char* chemin, std::vector<std::string>& ouvertures) {
    std::FILE* f = std::fopen(chemin, "r");
    if (f == nullptr) return false;
    char ligne[512];
    while (std::fgets(ligne, sizeof(ligne), f) != nullptr) {
        std::string l(ligne);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' '))
            l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        ouvertures.push_back(l);
    }
    std::fclose(f);
    return !ouvertures.empty();
}

// Where an interrupted binary file is cut back to its last whole game: answers
// that game's number (0 for an empty or missing file) and sets garder to the
// records before it; -1 when the file cannot be read. The file is not touched.
int32_t DerniereCommencee(const char* chemin, uint64_t& garder) {
    std::error_code ec;
    const auto taille =
        std::filesystem::exists(chemin, ec) ? std::filesystem::file_size(chemin, ec) : 0;
    if (ec) return -1;
    uint64_t n = taille / sizeof(TEnregistrementNnue);
    garder = 0;
    if (n == 0) return 0;
    std::FILE* f = std::fopen(chemin, "rb");
    if (f == nullptr) return -1;
    auto partie = [&](uint64_t k) {
        TEnregistrementNnue e{};
        std::fseek(f, static_cast<long>(k * sizeof(e)), SEEK_SET);
        return std::fread(&e, sizeof(e), 1, f) == 1 ? static_cast<int64_t>(e.Partie) : -1;
    };
    const int64_t derniere = partie(n - 1);
    while (n > 0 && partie(n - 1) == derniere) --n;
    std::fclose(f);
    if (derniere < 0) return -1;
    garder = n;
    return static_cast<int32_t>(derniere);
}

bool MaterielInsuffisant(const TPosition& pos) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    if ((b.Types[Pion] | b.Types[Tour] | b.Types[Dame]) != 0) return false;
    return Compte(b.Types[Cavalier] | b.Types[Fou]) <= 1;
}

bool TripleRepetition(const TPosition& pos) {
    int32_t vues = 1;
    for (int32_t p = pos.Ply - 2; p >= 1 && p >= pos.Ply - pos.DemiCoups; p -= 2)
        if (pos.HistoriqueCles[p] == pos.CleHachage && ++vues >= 3) return true;
    return false;
}

// A fresh state for the search that plays (the classic tables are the classic
// search's alone).
void Vider(TSkarvolin& moteur, TChercheurModerne* moderne) {
    if (moderne != nullptr)
        ViderChercheurModerne(*moderne);
    else
        ViderTables(moteur.Tables);
}

// One game; answers its lines ("FEN;result"), nothing when it could not be set up.
// With --bin 1, the records go to bin and the text is empty.
std::string JouerPartie(TSkarvolin& moteur, TChercheurModerne* moderne, const TReglages& r,
                        int32_t numero, std::vector<TEnregistrementNnue>& bin,
                        uint64_t& cherchees) {
    TPosition& pos = moteur.Position;
    std::mt19937_64 alea(r.Graine + static_cast<uint64_t>(numero));
    // The opening: random legal plies, kept when a shallow search finds it balanced.
    for (int32_t essai = 0;; ++essai) {
        PositionInitiale(pos);
        if (!r.Ouvertures.empty()) {
            const uint64_t k = alea() % (r.Ouvertures.size() + 1);
            if (k < r.Ouvertures.size() && !ChargerFen(pos, r.Ouvertures[k]).empty())
                PositionInitiale(pos);
        }
        const int32_t n =
            r.PliesAleatoiresMin +
            static_cast<int32_t>(
                alea() % static_cast<uint64_t>(r.PliesAleatoiresMax - r.PliesAleatoiresMin + 1));
        bool ok = true;
        for (int32_t k = 0; k < n && ok; ++k) {
            GenererCoups(pos);
            const TListeCoups& l = pos.ListeCoups[pos.Ply];
            if (l.NbCoups == 0) {
                ok = false;
                break;
            }
            const TEntreeCoup c = l.Coups[1 + alea() % static_cast<uint64_t>(l.NbCoups)];
            JouerCoup(pos, pos.Pieces[c.Piece].Emplacement, c.Arrivee, c.Promotion);
        }
        if (!ok) continue;
        int32_t score = 0;
        Vider(moteur, moderne);
        if (Chercher(moteur, moderne, r, 4, score).Piece == -1) continue;
        if (std::abs(score) <= r.SeuilOuverture) break;
        if (essai > 100) return {};
    }

    Vider(moteur, moderne);
    std::vector<std::string> fens;
    std::vector<std::pair<TEnregistrementNnue, int32_t>> records;  // and the side to move
    double resultat = 0.5;
    const int32_t debut = pos.Ply;  // the game proper starts here, after the random plies
    int32_t plisGain = 0, signeGain = 0, plisNulle = 0;
    for (;;) {
        GenererCoups(pos);
        const bool echec = RoiEnEchec(pos, pos.Trait);
        if (pos.ListeCoups[pos.Ply].NbCoups == 0) {
            resultat = !echec ? 0.5 : pos.Trait == Blanc ? 0.0 : 1.0;
            break;
        }
        if (pos.DemiCoups >= 100 || TripleRepetition(pos) || MaterielInsuffisant(pos) ||
            pos.Ply >= r.PlyMax)
            break;
        int32_t score = 0;
        const TCoupLigne c = Chercher(moteur, moderne, r, r.Profondeur, score);
        ++cherchees;
        if (c.Piece == -1) break;
        // Decided: both sides agree on a large score for several plies.
        const int32_t pourBlanc = pos.Trait == Blanc ? score : -score;
        const int32_t signe = pourBlanc >= r.SeuilGain ? 1 : pourBlanc <= -r.SeuilGain ? -1 : 0;
        if (signe != 0 && signe == signeGain) {
            if (++plisGain >= r.PliesGain) {
                resultat = signe > 0 ? 1.0 : 0.0;
                break;
            }
        } else {
            signeGain = signe;
            plisGain = signe != 0 ? 1 : 0;
        }
        // Drawn: both sides near zero for several plies, late enough in the game.
        if (r.PliesNulle > 0) {
            plisNulle = std::abs(score) <= r.SeuilNulle && pos.Ply - debut >= r.DebutNulle
                            ? plisNulle + 1
                            : 0;
            if (plisNulle >= r.PliesNulle) break;
        }
        if (r.Wdl) {
            if (std::abs(score) < SeuilMat)
                fens.emplace_back(std::string(EcrireFen(pos).Vue()) + ";" + std::to_string(score));
        } else if (!echec && !EstPrise(pos, c) && std::abs(score) < SeuilMat &&
                   !PriseGagnante(pos)) {
            if (r.Binaire) {
                const int32_t borne = std::clamp(score, -32000, 32000);
                records.emplace_back(EnregistrementDe(pos, borne, 1, static_cast<uint32_t>(numero)),
                                     pos.Trait);
            } else {
                const TTexteFen fen = EcrireFen(pos);
                fens.emplace_back(fen.Vue());
            }
        }
        JouerCoup(pos, c.Depart, c.Arrivee, c.Promotion);
    }
    for (auto& [e, trait] : records) {
        (void)trait;
        e.Resultat = static_cast<int8_t>(resultat == 1.0 ? 2 : resultat == 0.0 ? 0 : 1);
        bin.push_back(e);
    }
    std::string texte;
    const char* res = resultat == 1.0 ? "1" : resultat == 0.0 ? "0" : "0.5";
    for (const std::string& f : fens) {
        if (!r.Wdl) {
            texte += f + ";" + res + "\n";
            continue;
        }
        // "FEN;score" becomes "FEN;result;score;game".
        const size_t point = f.rfind(';');
        texte +=
            f.substr(0, point) + ";" + res + f.substr(point) + ";" + std::to_string(numero) + "\n";
    }
    return texte;
}

int Usage(const char* message) {
    std::fprintf(
        stderr,
        "skarvolin-parties: %s\nusage: skarvolin-parties GAMES OUTPUT [--threads N] "
        "[--depth D] [--nodes N] [--seed S] [--modern 1] [--wdl 1] [--bin 1] [--openings EPD] "
        "[--first G] [--resume 1] [--nnue FILE] [--win-score S] [--win-plies N] "
        "[--draw-score S] [--draw-plies N] [--draw-after P]\n",
        message);
    return 2;
}

// The bytes of a file, empty when it cannot be read.
std::string LireFichier(const std::string& chemin) {
    std::string octets;
    std::FILE* f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr) return octets;
    char tampon[1 << 16];
    for (size_t n; (n = std::fread(tampon, 1, sizeof(tampon), f)) > 0;) octets.append(tampon, n);
    std::fclose(f);
    return octets;
}

std::string Sha256(std::string_view octets) {
    return sha256::Hex(reinterpret_cast<const uint8_t*>(octets.data()), octets.size());
}

std::string Json(std::string_view texte) {
    std::string j = "\"";
    for (const char ch : texte) {
        if (ch == '"' || ch == '\\') {
            j += '\\';
            j += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char u[8];
            std::snprintf(u, sizeof(u), "\\u%04x", static_cast<unsigned>(ch));
            j += u;
        } else {
            j += ch;
        }
    }
    return j + "\"";
}

// Appends one field to a manifest being written, on a line of its own as Champ
// reads them back: `"key": value`, after the comma that ends the field before.
// The value is JSON as it stands: a number, null, an array, an object, or a
// text that Json made a string.
void EcrireChamp(std::string& json, std::string_view cle, std::string_view valeur) {
    json += json == "{" ? "\n " : ",\n ";
    json += Json(cle);
    json += ": ";
    json += valeur;
}

// A field of a manifest this tool or tools/nnue/donnees.py wrote (one field a
// line, `"key": value`): the value's text, strings without their quotes, empty
// when the field is not there.
std::string Champ(const std::string& json, std::string_view cle) {
    const std::string motif = "\"" + std::string(cle) + "\": ";
    const size_t k = json.find(motif);
    if (k == std::string::npos) return {};
    size_t debut = k + motif.size();
    if (json[debut] == '"') {
        std::string v;
        for (size_t i = debut + 1; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] == '\\' && i + 1 < json.size()) ++i;
            v += json[i];
        }
        return v;
    }
    const size_t fin = json.find_first_of(",\n}", debut);
    return json.substr(debut, fin - debut);
}

// What makes a file's records besides the engine and the network: the
// settings that change the games, in one line. A setting at its default is
// left out, so the files made before it existed keep their line
// (tools/nnue/donnees.py writes the same line from a command).
std::string Facture(const TReglages& r, const std::string& ouvertures) {
    std::string f = "modern " + std::to_string(r.Moderne ? 1 : 0) + " depth " +
                    std::to_string(r.Profondeur) + " nodes " + std::to_string(r.Noeuds) +
                    " openings " + (ouvertures.empty() ? "none" : ouvertures);
    const TReglages d;
    if (r.SeuilGain != d.SeuilGain) f += " win-score " + std::to_string(r.SeuilGain);
    if (r.PliesGain != d.PliesGain) f += " win-plies " + std::to_string(r.PliesGain);
    if (r.PliesNulle != 0)
        f += " draw-score " + std::to_string(r.SeuilNulle) + " draw-plies " +
             std::to_string(r.PliesNulle) + " draw-after " + std::to_string(r.DebutNulle);
    return f;
}

// A data file's manifest as it stands, and what it needs to be rewritten.
struct TManifeste {
    std::string Chemin;   // OUTPUT.json
    std::string Fichier;  // OUTPUT's name, without its folder
    std::string Commande, FactureTexte, Reseau, ReseauSha;
    uint64_t Bench = 0;
    uint64_t Graine = 0;
    int64_t Premiere = 0;  // the first game's number
    int64_t Parties = 0;   // games Premiere .. Premiere + Parties - 1, whole
    int64_t Prevues = 0;   // the games the runs were asked for, from Premiere
    uint64_t Records = 0;
    int64_t DerniereAvecRecords = -1;  // the last record's game
    int32_t Fils = 0;                  // this run's threads, seconds and records
    double Secondes = 0;
    uint64_t RecordsDuTour = 0;
};

bool EcrireManifeste(const TManifeste& m) {
    const std::time_t t = std::time(nullptr);
    char quand[32] = "";
    if (const std::tm* u = std::gmtime(&t); u != nullptr)
        std::strftime(quand, sizeof(quand), "%Y-%m-%dT%H:%M:%SZ", u);
    const double parMinute = m.Secondes > 0 ? m.RecordsDuTour * 60.0 / m.Secondes : 0;
    char debit[160];
    std::snprintf(debit, sizeof(debit),
                  "{\"threads\": %d, \"seconds\": %.0f, \"positions\": %llu, "
                  "\"positions_per_minute\": %.0f}",
                  m.Fils, m.Secondes, static_cast<unsigned long long>(m.RecordsDuTour), parMinute);
    std::string graines = "[]";
    if (m.Parties > 0)
        graines = "[[" + std::to_string(m.Graine + m.Premiere) + ", " +
                  std::to_string(m.Graine + m.Premiere + m.Parties - 1) + "]]";
    std::string j = "{";
    EcrireChamp(j, "format", Json("skarvolin-data 1"));
    EcrireChamp(j, "file", Json(m.Fichier));
    EcrireChamp(j, "records", std::to_string(m.Records));
    EcrireChamp(j, "record_bytes", std::to_string(sizeof(TEnregistrementNnue)));
    EcrireChamp(j, "first_game", std::to_string(m.Premiere));
    EcrireChamp(j, "games", std::to_string(m.Parties));
    EcrireChamp(j, "planned_games", std::to_string(m.Prevues));
    EcrireChamp(j, "last_record_game", std::to_string(m.DerniereAvecRecords));
    EcrireChamp(j, "seed", std::to_string(m.Graine));
    EcrireChamp(j, "seeds", graines);
    EcrireChamp(j, "bench_modern", std::to_string(m.Bench));
    EcrireChamp(j, "network", Json(m.Reseau));
    EcrireChamp(j, "network_sha256", m.ReseauSha.empty() ? "null" : Json(m.ReseauSha));
    EcrireChamp(j, "making", Json(m.FactureTexte));
    EcrireChamp(j, "commit", Json(CommitConstruit()));
    EcrireChamp(j, "command", Json(m.Commande));
    EcrireChamp(j, "last_run", debit);
    EcrireChamp(j, "updated", Json(quand));
    j += "\n}\n";
    const std::string tmp = m.Chemin + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(j.data(), 1, j.size(), f) == j.size();
    if (std::fclose(f) != 0 || !ok) return false;
    std::error_code ec;
    std::filesystem::rename(tmp, m.Chemin, ec);
    if (ec) {  // where a rename does not replace a file
        std::filesystem::remove(m.Chemin, ec);
        std::filesystem::rename(tmp, m.Chemin, ec);
    }
    return !ec;
}

// The first and last games of a records file's records (-1, -1 when empty),
// false when it cannot be read.
bool BornesRecords(const char* chemin, int64_t& premiere, int64_t& derniere, uint64_t& n) {
    premiere = derniere = -1;
    std::error_code ec;
    const auto taille =
        std::filesystem::exists(chemin, ec) ? std::filesystem::file_size(chemin, ec) : 0;
    if (ec) return false;
    n = taille / sizeof(TEnregistrementNnue);
    if (n == 0) return true;
    std::FILE* f = std::fopen(chemin, "rb");
    if (f == nullptr) return false;
    TEnregistrementNnue e{};
    bool ok = std::fread(&e, sizeof(e), 1, f) == 1;
    premiere = e.Partie;
    ok = ok && std::fseek(f, static_cast<long>((n - 1) * sizeof(e)), SEEK_SET) == 0 &&
         std::fread(&e, sizeof(e), 1, f) == 1;
    derniere = e.Partie;
    std::fclose(f);
    return ok;
}

// The game of a file's record k - 1.
int64_t DerniereAvant(const char* chemin, uint64_t k) {
    std::FILE* f = std::fopen(chemin, "rb");
    if (f == nullptr) return -1;
    TEnregistrementNnue e{};
    const bool ok = std::fseek(f, static_cast<long>((k - 1) * sizeof(e)), SEEK_SET) == 0 &&
                    std::fread(&e, sizeof(e), 1, f) == 1;
    std::fclose(f);
    return ok ? static_cast<int64_t>(e.Partie) : -1;
}

// The manifest of OUTPUT before this run's games: read from OUTPUT.json when
// there is one (and checked against what this run is), else made from the
// records; with --resume 1, as the file will be once cut back to its first
// garder records. An error's text, empty when the run may go on.
std::string PreparerManifeste(TManifeste& m, const TReglages& r, const char* sortie,
                              uint64_t garder) {
    int64_t premiere = 0, derniere = 0;
    uint64_t n = 0;
    if (!BornesRecords(sortie, premiere, derniere, n)) return "OUTPUT cannot be read";
    if (r.Reprendre) {
        n = garder;
        derniere = garder == 0 ? -1 : DerniereAvant(sortie, garder);
        if (garder == 0) premiere = -1;
    }
    m.Records = n;
    m.DerniereAvecRecords = derniere;
    const std::string ancien = LireFichier(m.Chemin);
    if (!ancien.empty()) {
        if (Champ(ancien, "resumable") == "false")
            return "OUTPUT is a merge of several runs: play on into a new file";
        const auto differe = [&](std::string_view cle, const std::string& ici) {
            return Champ(ancien, cle) != ici;
        };
        if (differe("seed", std::to_string(m.Graine)))
            return "OUTPUT's manifest has another --seed";
        if (differe("making", m.FactureTexte))
            return "OUTPUT's manifest has other settings (its \"making\")";
        if (differe("bench_modern", std::to_string(m.Bench)))
            return "OUTPUT was made by an engine of another modern bench";
        if (differe("network_sha256", m.ReseauSha.empty() ? "null" : m.ReseauSha))
            return "OUTPUT was made with another network";
        m.Premiere = std::atoll(Champ(ancien, "first_game").c_str());
        m.Parties = std::atoll(Champ(ancien, "games").c_str());
    } else {
        m.Premiere = n > 0 ? premiere : r.Premiere;
        m.Parties = n > 0 ? derniere + 1 - premiere : 0;
    }
    if (r.Reprendre)
        m.Parties = r.Premiere - m.Premiere;  // the file was cut back to its last whole game
    else if (n == 0 && ancien.empty())
        m.Premiere = r.Premiere;
    if (m.Records > 0 || m.Parties > 0) {
        if (r.Premiere != m.Premiere + m.Parties)
            return "OUTPUT's games do not end where --first starts (--resume 1?)";
    }
    m.Prevues = r.Premiere + r.Parties - m.Premiere;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage("GAMES and OUTPUT are needed");
    TReglages r;
    r.Parties = std::atoi(argv[1]);
    if (r.Parties < 1) return Usage("GAMES is at least 1");
    std::string cheminOuvertures;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage("an option without its value");
        const long long v = std::atoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--threads") == 0 && v >= 1 && v <= 64)
            r.Fils = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--depth") == 0 && v >= 1 && v <= 30)
            r.Profondeur = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--nodes") == 0 && v >= 0)
            r.Noeuds = static_cast<uint64_t>(v);
        else if (std::strcmp(argv[i], "--seed") == 0 && v >= 0)
            r.Graine = static_cast<uint64_t>(v);
        else if (std::strcmp(argv[i], "--modern") == 0 && (v == 0 || v == 1))
            r.Moderne = v == 1;
        else if (std::strcmp(argv[i], "--wdl") == 0 && (v == 0 || v == 1))
            r.Wdl = v == 1;
        else if (std::strcmp(argv[i], "--bin") == 0 && (v == 0 || v == 1))
            r.Binaire = v == 1;
        else if (std::strcmp(argv[i], "--first") == 0 && v >= 0 && v <= 1000000000)
            r.Premiere = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--resume") == 0 && (v == 0 || v == 1))
            r.Reprendre = v == 1;
        else if (std::strcmp(argv[i], "--win-score") == 0 && v >= 100 && v <= 30000)
            r.SeuilGain = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--win-plies") == 0 && v >= 1 && v <= 100)
            r.PliesGain = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--draw-score") == 0 && v >= 0 && v <= 100)
            r.SeuilNulle = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--draw-plies") == 0 && v >= 0 && v <= 100)
            r.PliesNulle = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--draw-after") == 0 && v >= 0 && v <= 400)
            r.DebutNulle = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i], "--nnue") == 0)
            r.Reseau = argv[i + 1];
        else if (std::strcmp(argv[i], "--openings") == 0) {
            if (!LireOuvertures(argv[i + 1], r.Ouvertures)) return Usage("EPD cannot be read");
            cheminOuvertures = argv[i + 1];
        } else
            return Usage("unknown option or value out of range");
    }
    if (r.Binaire && r.Wdl) return Usage("--bin 1 and --wdl 1 do not go together");
    if (!r.Reseau.empty()) {
        if (!r.Moderne) return Usage("--nnue needs --modern 1");
        TChercheurModerne* essai = CreerChercheurModerne(1);
        const std::string erreur(ChargerNnueModerne(*essai, r.Reseau));
        DetruireChercheurModerne(essai);
        if (!erreur.empty()) return Usage(("--nnue: " + erreur).c_str());
    }

    // The manifest's description of this run (records files only).
    TManifeste manifeste;
    if (r.Binaire) {
        manifeste.Chemin = std::string(argv[2]) + ".json";
        manifeste.Fichier = std::filesystem::path(argv[2]).filename().string();
        for (int i = 0; i < argc; ++i)
            manifeste.Commande +=
                (i == 0 ? "" : " ") + std::string(i == 0 ? "skarvolin-parties" : argv[i]);
        manifeste.Graine = r.Graine;
        manifeste.FactureTexte =
            Facture(r, cheminOuvertures.empty() ? "" : Sha256(LireFichier(cheminOuvertures)));
        if (!r.Moderne || r.Reseau.empty()) {
            manifeste.Reseau = "tapered";
        } else if (r.Reseau == NnueEmbarque) {
            manifeste.Reseau = r.Reseau;
            manifeste.ReseauSha = sha256::Hex(OctetsNnueEmbarque(), TailleNnueEmbarque());
        } else {
            manifeste.Reseau = std::filesystem::path(r.Reseau).filename().string();
            manifeste.ReseauSha = Sha256(LireFichier(r.Reseau));
        }
        TBenchTotal total{};
        int32_t erreur = 0;
        if (!BenchModerne(ProfondeurBenchModerne, nullptr, nullptr, total, erreur))
            return Usage("the modern bench does not run");
        manifeste.Bench = total.Noeuds;
        manifeste.Fils = r.Fils;
    }
    if (r.Moderne && r.Reseau.empty())
        std::fprintf(stderr, "playing with the tapered evaluation (no --nnue)\n");
    uint64_t garder = 0;  // with --resume 1, the records before the last game
    if (r.Reprendre) {
        if (!r.Binaire) return Usage("--resume 1 needs --bin 1");
        const int32_t derniere = DerniereCommencee(argv[2], garder);
        if (derniere < 0) return Usage("OUTPUT cannot be resumed");
        if (derniere > r.Premiere) {
            r.Parties -= derniere - r.Premiere;
            r.Premiere = derniere;
        }
    }
    if (r.Binaire) {
        // Checked before the file is cut: a run refused leaves it as it was.
        if (const std::string erreur = PreparerManifeste(manifeste, r, argv[2], garder);
            !erreur.empty())
            return Usage(erreur.c_str());
        if (r.Reprendre) {
            std::error_code ec;
            if (std::filesystem::exists(argv[2], ec))
                std::filesystem::resize_file(argv[2], garder * sizeof(TEnregistrementNnue), ec);
            if (ec) return Usage("OUTPUT cannot be resumed");
            std::fprintf(stderr, "resuming at game %d\n", r.Premiere);
        }
        if (!EcrireManifeste(manifeste)) return Usage("OUTPUT.json cannot be written");
    }
    if (r.Parties < 1) return 0;
    std::FILE* sortie = std::fopen(argv[2], r.Binaire ? "ab" : "w");
    if (sortie == nullptr) return Usage("OUTPUT cannot be written");

    const auto depart = std::chrono::steady_clock::now();
    std::atomic<int32_t> suivante{0};
    std::mutex verrou;
    // finished games waiting for earlier ones
    std::map<int32_t, std::pair<std::string, std::vector<TEnregistrementNnue>>> enAttente;
    int32_t aEcrire = 0;
    uint64_t positions = 0;
    uint64_t cherchees = 0;  // the game positions searched, kept or not
    bool manifesteOk = true;
    // The manifest as the file stands once flushed: whole games only.
    const auto noter = [&] {
        if (!r.Binaire) return;
        TManifeste m = manifeste;
        m.Parties += aEcrire;
        m.Records += positions;
        m.RecordsDuTour = positions;
        m.Secondes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - depart).count();
        manifesteOk = EcrireManifeste(m) && manifesteOk;
    };
    auto travail = [&] {
        // The classic search keeps state from one search to the next (killers,
        // the last line), which would make a game depend on the games its thread
        // played before: it gets a new engine object for each game. The modern
        // search's state is emptied before each game (Vider), so a thread keeps
        // one searcher, and one engine object for its position.
        TSkarvolin* moteur = nullptr;
        TChercheurModerne* moderne = nullptr;
        if (r.Moderne) {
            moteur = CreerSkarvolin();
            moderne = CreerChercheurModerne(TableModerneMo);
            if (!r.Reseau.empty()) {
                ChargerNnueModerne(*moderne, r.Reseau);
                FixerNnueModerne(*moderne, true);
            }
        }
        for (int32_t g; (g = suivante.fetch_add(1)) < r.Parties;) {
            if (!r.Moderne) {
                if (moteur != nullptr) DetruireSkarvolin(moteur);
                moteur = CreerSkarvolin();
            }
            std::vector<TEnregistrementNnue> bin;
            uint64_t n = 0;
            std::string texte = JouerPartie(*moteur, moderne, r, r.Premiere + g, bin, n);
            const std::lock_guard<std::mutex> garde(verrou);
            cherchees += n;
            enAttente.emplace(g, std::make_pair(std::move(texte), std::move(bin)));
            while (!enAttente.empty() && enAttente.begin()->first == aEcrire) {
                const std::string& t = enAttente.begin()->second.first;
                const std::vector<TEnregistrementNnue>& e = enAttente.begin()->second.second;
                std::fwrite(t.data(), 1, t.size(), sortie);
                for (char ch : t) positions += ch == '\n';
                if (!e.empty()) {
                    std::fwrite(e.data(), sizeof(e[0]), e.size(), sortie);
                    manifeste.DerniereAvecRecords = e.back().Partie;
                }
                positions += e.size();
                enAttente.erase(enAttente.begin());
                ++aEcrire;
                if (aEcrire % (r.Binaire ? 500 : 100) == 0) {
                    std::fflush(sortie);
                    noter();
                    std::fprintf(stderr, "%d games, %llu positions\n", aEcrire,
                                 static_cast<unsigned long long>(positions));
                }
            }
        }
        if (moderne != nullptr) DetruireChercheurModerne(moderne);
        if (moteur != nullptr) DetruireSkarvolin(moteur);
    };
    std::vector<std::thread> fils;
    for (int32_t i = 0; i < r.Fils; ++i) fils.emplace_back(travail);
    for (std::thread& f : fils) f.join();
    std::fclose(sortie);
    noter();
    const double secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - depart).count();
    std::fprintf(stderr, "%d games, %llu positions (of %llu searched), %.0f positions a minute\n",
                 aEcrire, static_cast<unsigned long long>(positions),
                 static_cast<unsigned long long>(cherchees),
                 secondes > 0 ? positions * 60.0 / secondes : 0);
    if (!manifesteOk) {
        std::fprintf(stderr, "skarvolin-parties: OUTPUT.json could not be written\n");
        return 1;
    }
    return 0;
}
