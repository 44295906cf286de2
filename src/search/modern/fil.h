// One thread's state of the modern search (TFilModerne): its histories, line
// tables, counts and published result, and the small helpers every part of
// the search uses on it. The searcher that holds the threads is
// search/modern/etat_chercheur.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "eval/nnue/reseau_nnue.h"
#include "platform/plateforme.h"
#include "position/position.h"
#include "search/canal.h"
#include "search/modern/coup.h"
#include "search/modern/demande.h"
#include "search/modern/parametres.h"
#include "search/modern/table.h"
#include "search/modern/temps.h"

// ---- A thread's state -------------------------------------------------------

// One node of the current line.
struct TNoeud {
    int32_t Eval;         // static evaluation, EvalAucune in check
    TCoupCode Coup;       // the move being searched from the node, AucunCoup for a null move
    int32_t IndicePiece;  // colour and type of its piece, 0..11
    int32_t Arrivee;      // its target square 0..63
    TCoupCode Tueurs[2];
    TCoupCode Exclu;  // the move a singular search leaves out, AucunCoup otherwise
    int32_t Doubles;  // double extensions on the line down to this node
};

// The root's lines of a MultiPV search: line k is the best move left once the
// moves of lines 0..k-1 are set aside.
struct TLigneRacine {
    TCoupCode Pv[PlyMaxModerne + 1];
    int32_t Longueur;
    int32_t Score;
};
inline constexpr int32_t NbLignesMax = 256;

// What the threads of one search share besides the table: the stop of the
// helpers, set by the main thread when it has its answer.
struct TPartageModerne {
    std::atomic<bool> ArretAides{false};
};

// The continuation history, 1.2 MB: on pages of its own, zero and untouched
// until the search writes them, so that a new thread costs little more than
// what it uses.
using TContinuation = int16_t[12][64][12][64];  // [previous piece][its target][piece][target]

// One thread's state: its own histories, line tables and counts; the table is
// the search's, shared by every thread.
struct TFilModerne {
    ~TFilModerne() {
        if (Continuation != nullptr) PlateformeLiberer(Continuation, sizeof(TContinuation));
    }
    TTableModerne* Table;
    int16_t Historique[3][64][64];  // [side][from][to] butterfly history
    int16_t (*Continuation)[64][12][64];
    TCoupCode ContreCoups[12][64];   // [previous piece][its target] the reply that cut
    const int8_t (*Reductions)[64];  // the searcher's late-move reductions
    // The tuned numbers: the searcher's, copied at each search's start.
    const moderne::TParametres* ParametresChercheur;
    moderne::TParametres P;
    TNoeud Pile[PlyMaxModerne + 4];                      // [ply + 2], two sentinels before the root
    TCoupCode Pv[PlyMaxModerne + 1][PlyMaxModerne + 1];  // triangular line table
    int32_t LongueurPv[PlyMaxModerne + 1];
    // The network evaluation: this thread's accumulators, and the search's
    // network in use (null: the tapered evaluation), read at each search's start.
    TEtatNnue Nnue;
    const TReseauNnue* const* ReseauEnUsage;

    // The thread's place in the search.
    int32_t Numero;                  // 0 for the main thread, which reports and keeps time
    const TPartageModerne* Partage;  // the helpers' stop
    // Main thread: the helpers' states, for the node count (null while one is being made).
    const std::atomic<TFilModerne*>* Aides;
    int32_t NbAides;                      // main thread: how many
    std::atomic<uint64_t> NoeudsPublies;  // Noeuds as the other threads may read it
    uint64_t NoeudsAides;                 // main thread: the helpers' nodes at the last look
    // A helper's last finished iteration, for the main thread to read while
    // the helper goes on.
    std::mutex VerrouPublie;
    TCoupCode PvPubliee[PlyMaxModerne + 1];
    int32_t LongueurPubliee;
    int32_t ProfondeurPubliee;  // 0: none yet
    int32_t ScorePublie;

    // The current search.
    TPosition* M;
    THorloge Horloge;  // the search's tick source
    const TCanal* Canal;
    const TDemande* Demande;
    TBudgetModerne Budget;
    uint32_t Depart;  // tick of the search's start, the go: the budget counts from it
    bool EnPonder;
    bool Arret;
    uint32_t Compteur;
    uint64_t Noeuds;
    uint64_t NoeudsIteration0;
    int32_t PlyRacine;
    int32_t PlyLimite;
    int32_t ProfondeurRacine;
    int32_t ProfondeurSelective;
    bool SansNul;  // a null-move verification runs: no null move below
    // The root's result.
    TCoupCode MeilleurIteration;  // best root move of the running iteration, if one was found
    int32_t ScoreIteration;
    TCoupCode PvRetenue[PlyMaxModerne + 1];
    int32_t LongueurPvRetenue;
    int32_t ScoreRetenu;
    int32_t ProfondeurRetenue;  // the last whole iteration
    // The depth and bound the kept line is reported with: the last whole
    // iteration's, or a stopped one's whose best move so far is kept, its
    // score then a lower bound.
    int32_t ProfondeurLigne;
    uint8_t BorneRetenue;
    TTexteCoup TexteCourant;
    TLigne LigneRapport;
    // MultiPV: the lines, how many, and the one being searched (its
    // predecessors' moves are set aside at the root).
    int32_t NbLignes;
    int32_t LigneCourante;
    TCoupCode CoupRacine;  // the root move tried first: the line's move of the last iteration
    TLigneRacine Lignes[NbLignesMax];
};

namespace moderne {

// ---- Small helpers ----------------------------------------------------------

inline TNoeud& Noeud(TFilModerne& c, int32_t ply) {
    return c.Pile[ply + 2];
}
inline const TNoeud& Noeud(const TFilModerne& c, int32_t ply) {
    return c.Pile[ply + 2];
}

// The line of a ply: its new best move, then the child's line.
inline void PrendreLigne(TFilModerne& c, int32_t ply, TCoupCode code) {
    c.Pv[ply][0] = code;
    std::memcpy(&c.Pv[ply][1], c.Pv[ply + 1],
                static_cast<size_t>(c.LongueurPv[ply + 1]) * sizeof(TCoupCode));
    c.LongueurPv[ply] = c.LongueurPv[ply + 1] + 1;
}

inline int32_t IndicePiece(const TPosition& pos, int32_t piece) {
    return (EstBlanche(piece) ? 0 : 6) + pos.Pieces[piece].Type - 1;
}

inline uint32_t Ecoule(const TFilModerne& c) {
    return c.Horloge() - c.Depart;
}

}  // namespace moderne
