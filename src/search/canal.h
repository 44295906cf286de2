// The search's way out: what it reports, and the channel it reports through.
// Each front end gives its own channel: the console writes lines to standard
// output, tests keep them in memory. The search never formats protocol text
// itself; it hands over records that the front end formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "position/position.h"

// When a report is made.
enum class TGenreRapport : int32_t {
    DebutIteration,   // an iteration starts
    DebutCoupRacine,  // a root move is about to be searched
    CoupRacine,       // a root move has been searched; Score is that move's
    Periodique,       // now and then from inside the tree
    FinIteration,     // an iteration has ended whole; Score is the iteration's
};

// What the search knows at a report.
struct TRapport {
    TGenreRapport Genre;
    int32_t Profondeur;           // depth of the iteration
    int32_t ProfondeurSelective;  // deepest quiescence ply below the root
    int32_t Score;                // CoupRacine and FinIteration
    uint8_t Borne;                // FinIteration: BorneExacte, or the bound the score is
    int32_t IndiceLigne;          // FinIteration: the line's MultiPV rank, 1 first; 0 for one line
    bool NouvelleLigne;           // CoupRacine: the move raised Alpha, Ligne is new
    int32_t NumeroCoup;           // root reports: the move's rank in the search order, 1 first
    std::string_view TexteCoup;   // root reports: the move's coordinate text
    uint32_t Temps;               // ms since the search started
    uint64_t NoeudsIteration;     // nodes of this iteration
    uint64_t NoeudsTotal;         // nodes of the whole search
    uint64_t Remplissage;         // per mille of the main table's slots filled
    const TLigne* Ligne;          // the best line of the iteration so far
    const TPosition* Position;    // the position searched: read it, never play on it
};

// Nodes a second: nodes divided by the elapsed ms, times 1000, truncated; 0
// when no millisecond has passed (a protocol may show that its own way).
inline uint64_t NoeudsParSeconde(uint64_t noeuds, uint32_t ecoule) {
    if (ecoule == 0) return 0;
    return static_cast<uint64_t>(static_cast<double>(noeuds) / static_cast<double>(ecoule) *
                                 1000.0);
}

struct TCanal {
    void* Contexte;
    // Writes one line made of the pieces, and its line feed, in one write.
    void (*EcrireMorceaux)(void* contexte, const std::string_view* morceaux, int32_t nombre);
    // Formats and writes a search report.
    void (*Rapporter)(void* contexte, const TRapport& rapport);

    void Ecrire(std::string_view texte) const { EcrireMorceaux(Contexte, &texte, 1); }
    void Ecrire(std::initializer_list<std::string_view> morceaux) const {
        EcrireMorceaux(Contexte, morceaux.begin(), static_cast<int32_t>(morceaux.size()));
    }
};

// A channel that writes nothing and reports nothing (tools, tests).
extern const TCanal CanalMuet;
