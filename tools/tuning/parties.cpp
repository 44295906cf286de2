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
//                   [--resume 1] [--nnue FILE]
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
// search evaluate with that network (src/eval/nnue's format, or <embedded>).
//
// Game g is played from the random seed S + g alone and its searches
// depend on nothing else, so the output is the same from run to run whatever the number of
// threads: games are written in their order, each played by an engine object
// of its own.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "nnue/donnees.h"
#include "position/attaques.h"
#include "position/bitboards.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/nouvelle_partie.h"
#include "search/classic/recherche.h"
#include "search/classic/reflechir.h"
#include "search/modern/chercheur.h"

namespace {

struct TReglages {
    int32_t Parties = 0;
    int32_t Fils = 1;
    int32_t Profondeur = 5;
    uint64_t Noeuds = 300000;
    uint64_t Graine = 1;
    int32_t PliesAleatoiresMin = 6;
    int32_t PliesAleatoiresMax = 10;
    int32_t PlyMax = 400;          // a game this long is a draw
    int32_t SeuilGain = 1000;      // a score this large for both sides...
    int32_t PliesGain = 8;         // ...this many plies in a row decides the game
    int32_t SeuilOuverture = 250;  // a random opening scored past this is played again
    bool Moderne = false;          // the modern search plays
    bool Wdl = false;              // every position with its score, not only the quiet ones
    bool Binaire = false;          // the network's records, not text
    int32_t Premiere = 0;          // the first game's number
    bool Reprendre = false;        // --resume 1
    std::string Reseau;            // the modern search evaluates with this network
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
        TDemandeModerne d = DemandeVide();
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
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        ouvertures.push_back(l);
    }
    std::fclose(f);
    return !ouvertures.empty();
}

// An interrupted binary file cut back to its last whole game: answers that
// game's number (0 for an empty or missing file), -1 when it cannot be done.
int32_t DerniereCommencee(const char* chemin) {
    std::error_code ec;
    const auto taille = std::filesystem::exists(chemin, ec) ? std::filesystem::file_size(chemin, ec) : 0;
    if (ec) return -1;
    uint64_t n = taille / sizeof(TEnregistrementNnue);
    if (n == 0) {
        std::filesystem::resize_file(chemin, 0, ec);
        return 0;
    }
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
    std::filesystem::resize_file(chemin, n * sizeof(TEnregistrementNnue), ec);
    return ec ? -1 : static_cast<int32_t>(derniere);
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

// One game; answers its lines ("FEN;result"), nothing when it could not be set up.
// With --bin 1, the records go to bin and the text is empty.
std::string JouerPartie(TSkarvolin& moteur, TChercheurModerne* moderne, const TReglages& r,
                        int32_t numero, std::vector<TEnregistrementNnue>& bin) {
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
        ViderTables(moteur.Tables);
        if (moderne != nullptr) ViderChercheurModerne(*moderne);
        if (Chercher(moteur, moderne, r, 4, score).Piece == -1) continue;
        if (std::abs(score) <= r.SeuilOuverture) break;
        if (essai > 100) return {};
    }

    ViderTables(moteur.Tables);
    if (moderne != nullptr) ViderChercheurModerne(*moderne);
    std::vector<std::string> fens;
    std::vector<std::pair<TEnregistrementNnue, int32_t>> records;  // and the side to move
    double resultat = 0.5;
    int32_t plisGain = 0, signeGain = 0;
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
        if (r.Wdl) {
            if (std::abs(score) < SeuilMat)
                fens.emplace_back(std::string(EcrireFen(pos).Vue()) + ";" + std::to_string(score));
        } else if (!echec && !EstPrise(pos, c) && std::abs(score) < SeuilMat && !PriseGagnante(pos)) {
            if (r.Binaire) {
                const int32_t borne = std::clamp(score, -32000, 32000);
                records.emplace_back(
                    EnregistrementDe(pos, borne, 1, static_cast<uint32_t>(numero)), pos.Trait);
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
    std::fprintf(stderr,
                 "skarvolin-parties: %s\nusage: skarvolin-parties GAMES OUTPUT [--threads N] "
                 "[--depth D] [--nodes N] [--seed S] [--modern 1] [--wdl 1] [--bin 1] [--openings EPD] "
                 "[--first G] [--resume 1] [--nnue FILE]\n",
                 message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage("GAMES and OUTPUT are needed");
    TReglages r;
    r.Parties = std::atoi(argv[1]);
    if (r.Parties < 1) return Usage("GAMES is at least 1");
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
        else if (std::strcmp(argv[i], "--nnue") == 0)
            r.Reseau = argv[i + 1];
        else if (std::strcmp(argv[i], "--openings") == 0) {
            if (!LireOuvertures(argv[i + 1], r.Ouvertures)) return Usage("EPD cannot be read");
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
    if (r.Reprendre) {
        if (!r.Binaire) return Usage("--resume 1 needs --bin 1");
        const int32_t derniere = DerniereCommencee(argv[2]);
        if (derniere < 0) return Usage("OUTPUT cannot be resumed");
        r.Premiere = derniere;
        r.Parties -= derniere;
        std::fprintf(stderr, "resuming at game %d\n", derniere);
        if (r.Parties < 1) return 0;
    }
    std::FILE* sortie = std::fopen(argv[2], r.Binaire ? "ab" : "w");
    if (sortie == nullptr) return Usage("OUTPUT cannot be written");

    std::atomic<int32_t> suivante{0};
    std::mutex verrou;
    // finished games waiting for earlier ones
    std::map<int32_t, std::pair<std::string, std::vector<TEnregistrementNnue>>> enAttente;
    int32_t aEcrire = 0;
    uint64_t positions = 0;
    auto travail = [&] {
        for (int32_t g; (g = suivante.fetch_add(1)) < r.Parties;) {
            // A new engine object for each game: the search keeps state from one
            // search to the next (killers, the last line), which would make a game
            // depend on the games its thread played before.
            TSkarvolin* moteur = CreerSkarvolin();
            TChercheurModerne* moderne =
                r.Moderne ? CreerChercheurModerne(TableModerneMo) : nullptr;
            if (moderne != nullptr && !r.Reseau.empty()) {
                ChargerNnueModerne(*moderne, r.Reseau);
                FixerNnueModerne(*moderne, true);
            }
            std::vector<TEnregistrementNnue> bin;
            std::string texte = JouerPartie(*moteur, moderne, r, r.Premiere + g, bin);
            if (moderne != nullptr) DetruireChercheurModerne(moderne);
            DetruireSkarvolin(moteur);
            const std::lock_guard<std::mutex> garde(verrou);
            enAttente.emplace(g, std::make_pair(std::move(texte), std::move(bin)));
            while (!enAttente.empty() && enAttente.begin()->first == aEcrire) {
                const std::string& t = enAttente.begin()->second.first;
                const std::vector<TEnregistrementNnue>& e = enAttente.begin()->second.second;
                std::fwrite(t.data(), 1, t.size(), sortie);
                for (char ch : t) positions += ch == '\n';
                if (!e.empty()) std::fwrite(e.data(), sizeof(e[0]), e.size(), sortie);
                positions += e.size();
                enAttente.erase(enAttente.begin());
                ++aEcrire;
                if (aEcrire % (r.Binaire ? 500 : 100) == 0) {
                    std::fflush(sortie);
                    std::fprintf(stderr, "%d games, %llu positions\n", aEcrire,
                                 static_cast<unsigned long long>(positions));
                }
            }
        }
    };
    std::vector<std::thread> fils;
    for (int32_t i = 0; i < r.Fils; ++i) fils.emplace_back(travail);
    for (std::thread& f : fils) f.join();
    std::fclose(sortie);
    std::fprintf(stderr, "%d games, %llu positions\n", aEcrire,
                 static_cast<unsigned long long>(positions));
    return 0;
}
