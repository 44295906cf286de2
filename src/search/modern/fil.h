// One thread's state of the modern search (TFilModerne), the searcher that
// holds the threads (TChercheurModerne), and the small helpers every part of
// the search uses on them.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "eval/modern/evaluation.h"
#include "eval/nnue/reseau_nnue.h"
#include "movegen/attaques.h"
#include "movegen/see.h"
#include "platform/plateforme.h"
#include "position/bitboards.h"
#include "position/position.h"
#include "search/canal.h"
#include "search/modern/coup.h"
#include "search/modern/demande.h"
#include "search/modern/parametres.h"
#include "search/modern/table.h"
#include "search/modern/temps.h"

using namespace moderne;

// ---- The searcher's state ---------------------------------------------------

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
    const TParametres* ParametresChercheur;
    TParametres P;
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
    const TDemandeModerne* Demande;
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

// A helper thread: its own position and state, both made on the thread itself
// (null when the memory was not there: the helper then only counts itself out).
struct TAideModerne {
    TFilModerne* Fil;
    TPosition* Position;
    std::thread Thread;
};

// The modern search: the shared table, the main thread's state, the helpers
// (made when the thread count is set, waiting between searches).
struct TChercheurModerne {
    TTableModerne Table;
    int8_t Reductions[64][64];  // [depth][move number] late-move reduction, shared by the threads
    TParametres Parametres;     // the tuned numbers every thread copies
    TPartageModerne Partage;
    TFilModerne* Principal;
    TAideModerne* Aides;
    // The helpers' states as each is ready, null before: a search does not wait for them.
    std::atomic<TFilModerne*>* FilsAides;
    int32_t NbAides;

    // The helpers' start and end: a new search number wakes them; each counts
    // itself out when it has stopped.
    std::mutex Verrou;
    std::condition_variable Reveil;
    std::condition_variable FinAides;
    uint64_t Generation;
    int32_t AidesActifs;
    int32_t AidesFaits;  // helpers whose state is made (or could not be)
    bool Fermeture;
    TPosition* RacineAides;        // the root, copied for the helpers to copy in their turn
    TDemandeModerne DemandeAides;  // the request, kept for helpers that outlive the call
    int32_t ProfondeurMaxAides;
    int32_t ScoreDernier;  // the score of the last search's move
    // The network evaluation: the network loaded, and whether it evaluates.
    std::unique_ptr<TReseauNnue> Reseau;
    const TReseauNnue* ReseauEnUsage = nullptr;  // Reseau when on, null when off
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

inline bool EstTactique(const TEntreeCoup& e) {
    return e.Prise != 0 || e.Promotion == Dame;
}

// Whether a move gives check, told before it is made: the piece from its new
// square, or a slider of the side behind the square it leaves. Castling and
// en passant are taken as checks (rare; the answer only spares them pruning).
inline bool DonneEchec(const TPosition& pos, const TEntreeCoup& e) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const int32_t camp = pos.Trait, adverse = 3 - pos.Trait;
    const int32_t roi = PremiereCase(b.Types[Roi] & b.Camp[adverse]);
    const int32_t de = pos.Pieces[e.Piece].Emplacement, vers = e.Arrivee;
    const int32_t type = e.Promotion != AucunePromotion ? e.Promotion : pos.Pieces[e.Piece].Type;
    if (type == Roi && std::abs(ColonneCase(de) - ColonneCase(vers)) == 2) return true;
    if (e.Prise != 0 && pos.Echiquier[vers] == 0) return true;
    const uint64_t occupees = (Occupees(b) & ~Bit(de)) | Bit(vers);
    const uint64_t cible = Bit(roi);
    switch (type) {
        case Pion:
            if ((Masques.PionAttaque[adverse][roi] & Bit(vers)) != 0) return true;
            break;
        case Cavalier:
            if ((Masques.Cavalier[vers] & cible) != 0) return true;
            break;
        case Fou:
            if ((AttaquesFou(vers, occupees) & cible) != 0) return true;
            break;
        case Tour:
            if ((AttaquesTour(vers, occupees) & cible) != 0) return true;
            break;
        case Dame:
            if (((AttaquesFou(vers, occupees) | AttaquesTour(vers, occupees)) & cible) != 0)
                return true;
            break;
        default:
            break;
    }
    const uint64_t nous = b.Camp[camp] & ~Bit(de);
    if ((AttaquesFou(roi, occupees) & (b.Types[Fou] | b.Types[Dame]) & nous) != 0) return true;
    return (AttaquesTour(roi, occupees) & (b.Types[Tour] | b.Types[Dame]) & nous) != 0;
}

// Whether the opponent's queen has just come to attack a square next to the
// side to move's king: a threat a static evaluation does not see, a mate
// among them.
inline bool MenaceRoi(const TPosition& pos, const TNoeud& precedent) {
    if (precedent.Coup == AucunCoup || precedent.IndicePiece % 6 + 1 != Dame) return false;
    const TBitboards& b = pos.Bitboards[pos.Ply];
    const uint64_t zone = Masques.Roi[PremiereCase(b.Types[Roi] & b.Camp[pos.Trait])];
    const int32_t c = precedent.Arrivee + 1;
    const uint64_t occupees = Occupees(b);
    return ((AttaquesFou(c, occupees) | AttaquesTour(c, occupees)) & zone) != 0;
}

// The value of what a move takes (en passant takes a pawn).
inline int32_t ValeurPrise(const TPosition& pos, const TEntreeCoup& e) {
    const int32_t x = pos.Echiquier[e.Arrivee];
    if (x != 0) return ValeurSee[pos.Pieces[x].Type];
    return e.Prise != 0 ? ValeurSee[Pion] : 0;
}

inline int32_t EvalStatique(TFilModerne& c, const TPosition& pos, int32_t ply) {
    const int32_t e =
        c.Nnue.Reseau != nullptr ? EvaluerNnue(c.Nnue, pos, ply) : EvaluerModerne(pos);
    return std::clamp<int32_t>(e, -EvalMax, EvalMax);
}

}  // namespace moderne
