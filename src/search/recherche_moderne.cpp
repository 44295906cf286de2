#include "search/recherche_moderne.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "eval/nnue/reseau_nnue.h"
#include "movegen/attaques.h"
#include "movegen/evaluation.h"
#include "movegen/evaluation_moderne.h"
#include "movegen/generation.h"
#include "movegen/see.h"
#include "platform/plateforme.h"
#include "position/bitboards.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/recherche.h"

namespace {

// ---- Margins and sizes ------------------------------------------------------

inline constexpr int32_t Infini = 32000;
inline constexpr int32_t EvalAucune = -31000;       // no static evaluation (in check)
inline constexpr int32_t EvalMax = 14000;           // static scores stay clear of mates
inline constexpr int32_t FenetreAspiration = 15;    // first half window, widened on failure
inline constexpr int32_t ProfondeurAspiration = 5;  // iterations before that use the full window
inline constexpr int32_t MargeRasoir = 250;         // razoring: eval + this * depth^2 under alpha
inline constexpr int32_t MargeRetourFutilite = 80;  // reverse futility: per ply of depth
inline constexpr int32_t ProfondeurRetourFutilite = 8;
inline constexpr int32_t MargeFutilite = 100;       // futility: base margin of a quiet move
inline constexpr int32_t MargeFutiliteParPly = 90;  // and per ply of reduced depth
inline constexpr int32_t ProfondeurFutilite = 8;
inline constexpr int32_t SeeCaptureParPly = -90;          // captures losing more are pruned
inline constexpr int32_t SeeCalmeParPly2 = -25;           // quiet moves: times the depth squared
inline constexpr int32_t ProfondeurVerificationNul = 12;  // null move verified from here
inline constexpr int32_t MargeDelta = 200;                // quiescence: best gain still hoped for
inline constexpr int32_t HistoireMax = 16384;             // histories saturate here
inline constexpr int32_t DiviseurHistoireReduction = 8192;
inline constexpr int32_t ElaguageHistoire = -4000;  // per ply of depth
inline constexpr int32_t NbCalmesNotes = 64;        // quiet moves remembered for the malus
inline constexpr int32_t CoupsAttendus = 30;        // a clock without movestogo: moves it must last
inline constexpr uint32_t MasqueSondage = 1023;     // the clock is read every 1024 nodes
inline constexpr uint32_t MasquePeriodique = 0xFFFF;  // a periodic report every 64 clock reads

// Move order: table move, good captures, killers, counter-move, quiet moves by
// history, bad captures.
inline constexpr int32_t NoteTable = 1 << 30;
inline constexpr int32_t NoteBonnePrise = 1 << 28;
inline constexpr int32_t NoteTueur1 = 1 << 27;
inline constexpr int32_t NoteTueur2 = NoteTueur1 - 1;
inline constexpr int32_t NoteContre = NoteTueur1 - 2;
inline constexpr int32_t NoteMauvaisePrise = -(1 << 28);

// Late-move pruning: quiet moves tried at depth d before the rest are skipped.
constexpr int32_t SeuilCoupsTardifs(int32_t profondeur, bool progres) {
    return (3 + profondeur * profondeur) / (progres ? 1 : 2);
}

// ---- The searcher's state ---------------------------------------------------

// One node of the current line.
struct TNoeud {
    int32_t Eval;         // static evaluation, EvalAucune in check
    TCoupCode Coup;       // the move being searched from the node, AucunCoup for a null move
    int32_t IndicePiece;  // colour and type of its piece, 0..11
    int32_t Arrivee;      // its target square 0..63
    TCoupCode Tueurs[2];
};

}  // namespace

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
    int8_t Reductions[64][64];       // [depth][move number] late-move reduction
    TNoeud Pile[PlyMaxModerne + 4];  // [ply + 2], two sentinels before the root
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
    uint32_t Depart;        // tick of the search's start
    uint32_t DepartChrono;  // tick the budget counts from (a ponder hit moves it)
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
    int32_t ProfondeurRetenue;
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

namespace {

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

inline int32_t IndicePiece(const TPosition& m, int32_t piece) {
    return (EstBlanche(piece) ? 0 : 6) + m.Pieces[piece].Type - 1;
}

inline uint32_t Ecoule(const TFilModerne& c) {
    return c.Horloge() - c.Depart;
}

inline bool EstTactique(const TEntreeCoup& e) {
    return e.Prise != 0 || e.Promotion == Dame;
}

inline TCoupCode CodeDe(const TPosition& m, const TEntreeCoup& e) {
    return CoderCoup(m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
}

// The value of what a move takes (en passant takes a pawn).
inline int32_t ValeurPrise(const TPosition& m, const TEntreeCoup& e) {
    const int32_t x = m.Echiquier[e.Arrivee];
    if (x != 0) return ValeurSee[m.Pieces[x].Type];
    return e.Prise != 0 ? ValeurSee[Pion] : 0;
}

inline void Saturer(int16_t& h, int32_t bonus) {
    const int32_t v = h + bonus - h * std::abs(bonus) / HistoireMax;
    h = static_cast<int16_t>(std::clamp(v, -HistoireMax, HistoireMax));
}

inline int32_t Bonus(int32_t profondeur) {
    return std::min(16 * profondeur * profondeur + 32 * profondeur, 1200);
}

inline int32_t EvalStatique(TFilModerne& c, const TPosition& m, int32_t ply) {
    const int32_t e = c.Nnue.Reseau != nullptr ? EvaluerNnue(c.Nnue, m, ply) : EvaluerModerne(m);
    return std::clamp<int32_t>(e, -EvalMax, EvalMax);
}

}  // namespace

bool EstNulleModerne(const TPosition& m) {
    if (m.DemiCoups >= 100) return true;
    const int32_t limite = std::max(m.Ply - m.DemiCoups, 1);
    for (int32_t i = m.Ply - 4; i >= limite; i -= 2) {
        if (m.HistoriqueCles[i] == m.CleHachage) return true;
    }
    const TBitboards& b = m.Bitboards[m.Ply];
    if ((b.Types[Pion] | b.Types[Tour] | b.Types[Dame]) != 0) return false;
    return Compte(b.Types[Cavalier] | b.Types[Fou]) <= 1;
}

namespace {

// Whether the side to move has a piece other than pawns and the king.
inline bool APieces(const TPosition& m) {
    const TBitboards& b = m.Bitboards[m.Ply];
    return (b.Camp[m.Trait] & (b.Types[Cavalier] | b.Types[Fou] | b.Types[Tour] | b.Types[Dame])) !=
           0;
}

// The null move: the side to move passes. Its undo record is the three fields
// it changes; the fifty-move count starts again so that no repetition is seen
// through it.
struct TNul {
    int32_t Trait, PriseEnPassant, DemiCoups;
};
inline TNul JouerNul(TPosition& m) {
    const TNul n{m.Trait, m.PriseEnPassant, m.DemiCoups};
    m.Bitboards[m.Ply + 1] = m.Bitboards[m.Ply];
    m.Trait = 3 - m.Trait;
    m.PriseEnPassant = AucuneCase;
    m.DemiCoups = 0;
    m.CleHachage ^= m.CleTrait;
    ++m.Ply;
    m.HistoriqueCles[m.Ply] = m.CleHachage;
    return n;
}
inline void AnnulerNul(TPosition& m, const TNul& n) {
    --m.Ply;
    m.CleHachage = m.HistoriqueCles[m.Ply];
    m.Trait = n.Trait;
    m.PriseEnPassant = n.PriseEnPassant;
    m.DemiCoups = n.DemiCoups;
}

// ---- Stop and reports -------------------------------------------------------

// The helpers' nodes as they last published them.
uint64_t NoeudsDesAides(const TFilModerne& c) {
    uint64_t n = 0;
    for (int32_t k = 0; k < c.NbAides; ++k) {
        const TFilModerne* a = c.Aides[k].load(std::memory_order_acquire);
        if (a != nullptr) n += a->NoeudsPublies.load(std::memory_order_relaxed);
    }
    return n;
}

TRapport Rapport(TFilModerne& c, TGenreRapport genre) {
    TRapport r{};
    r.Genre = genre;
    r.Position = c.M;
    r.Profondeur = c.ProfondeurRacine;
    r.ProfondeurSelective = c.ProfondeurSelective;
    r.Temps = Ecoule(c);
    r.NoeudsIteration = c.Noeuds - c.NoeudsIteration0;
    r.NoeudsTotal = c.Noeuds + (c.NbAides > 0 ? NoeudsDesAides(c) : 0);
    r.Remplissage = static_cast<uint64_t>(c.Table->Remplissage());
    return r;
}

// The one place the search asks whether to stop: a stop from outside, the
// node budget, the hard bound of the clock. The first iteration is never
// stopped by the clock, so that there is always a move. A helper stops when
// the main thread or the front end says so, looked at every node: the helpers
// leave the cores at once, and the main thread, which may be waiting for one
// when there are more threads than cores, gets it. A helper publishes its
// node count as it goes.
bool DoitArreter(TFilModerne& c) {
    if (c.Arret) return true;
    if (c.Numero != 0) {
        const TDrapeaux* drapeaux = c.Demande->Drapeaux;
        if (c.Partage->ArretAides.load(std::memory_order_relaxed) ||
            (drapeaux != nullptr && drapeaux->Arret.load(std::memory_order_relaxed)))
            return c.Arret = true;
        if ((++c.Compteur & MasqueSondage) == 0)
            c.NoeudsPublies.store(c.Noeuds, std::memory_order_relaxed);
        return false;
    }
    const TDemandeModerne& d = *c.Demande;
    if (d.Noeuds != 0 && c.Noeuds + c.NoeudsAides >= d.Noeuds) return c.Arret = true;
    if ((++c.Compteur & MasqueSondage) != 0) return false;
    if (c.NbAides > 0) c.NoeudsAides = NoeudsDesAides(c);
    if (d.Drapeaux != nullptr && d.Drapeaux->Arret.load(std::memory_order_relaxed))
        return c.Arret = true;
    if (c.EnPonder && d.Drapeaux->PonderHit.load(std::memory_order_relaxed)) {
        // The ponder hit: the clock starts now.
        c.EnPonder = false;
        c.DepartChrono = c.Horloge();
    }
    if ((c.Compteur & MasquePeriodique) == 0 && c.ProfondeurRacine > 1)
        c.Canal->Rapporter(c.Canal->Contexte, Rapport(c, TGenreRapport::Periodique));
    if (c.EnPonder || c.Budget.Dur < 0 || c.ProfondeurRacine <= 1) return false;
    if (static_cast<int64_t>(c.Horloge() - c.DepartChrono) >= c.Budget.Dur) c.Arret = true;
    return c.Arret;
}

// ---- Move order -------------------------------------------------------------

// The moves of a node handed out best first, each scored only when its stage
// is reached: a node that cuts on the table move never generates its moves, one
// that cuts on a capture never scores its quiet moves. Stages: the table move,
// checked by itself; the list (ListeCoups[Ply]) generated; the tactical
// moves by victim then attacker, each checked by exchange when it comes up,
// those that lose kept for later; the killers and the counter-move; then the
// rest by score: quiet moves by history, the losing captures, underpromotions.
// Without calmes (quiescence out of check) only the tactical moves are
// generated, and the good ones end the list.
enum class TEtape : int32_t { Table, Generation, Tactiques, Prises, Tueurs, Calmes, Reste, Fin };

struct TSelecteur {
    TListeCoups* Liste;
    int32_t Suivant;       // the next entry handed out
    int32_t FinTactiques;  // during the captures: the last tactical entry
    TEtape Etape;
    int32_t Dernier;  // the last entry still to hand out
    int32_t Tueur;    // the next of Refutations to look for
    bool Calmes;
    bool SansCalmes;           // the search skips the quiet moves left: only losing captures follow
    TCoupCode Table;           // AucunCoup when there is none or it is not legal here
    TEntreeCoup EntreeTable;   // its entry, handed out before the list exists
    TCoupCode Refutations[3];  // killers, then the counter-move
};

inline TCoupCode CodeEntree(const TPosition& m, const TEntreeCoup& e) {
    return CoderCoup(m.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion);
}

void PreparerSelecteur(TSelecteur& s, const TFilModerne& c, int32_t ply, TCoupCode coupTable,
                       bool calmes) {
    const TPosition& m = *c.M;
    const TNoeud& n = Noeud(c, ply);
    const TNoeud& p1 = Noeud(c, ply - 1);
    s.Liste = &c.M->ListeCoups[m.Ply];
    s.Suivant = 1;
    s.FinTactiques = 0;
    s.Etape = TEtape::Table;
    s.Dernier = 0;
    s.Tueur = 0;
    s.Calmes = calmes;
    s.SansCalmes = false;
    s.Table = coupTable;
    s.Refutations[0] = n.Tueurs[0];
    s.Refutations[1] = n.Tueurs[1];
    s.Refutations[2] = p1.Coup != AucunCoup ? c.ContreCoups[p1.IndicePiece][p1.Arrivee] : AucunCoup;
}

inline void Echanger(TListeCoups& liste, int32_t i, int32_t j) {
    if (i != j) std::swap(liste.Coups[i], liste.Coups[j]);
}

// The best-scored entry of i..fin.
inline int32_t Meilleur(const TListeCoups& liste, int32_t i, int32_t fin) {
    int32_t meilleur = i;
    for (int32_t k = i + 1; k <= fin; ++k) {
        if (liste.Coups[k].Score > liste.Coups[meilleur].Score) meilleur = k;
    }
    return meilleur;
}

// The history score of a quiet move (underpromotions after every quiet move).
inline int32_t NoteCalme(const TFilModerne& c, int32_t ply, const TEntreeCoup& e) {
    if (e.Promotion != AucunePromotion) return NoteMauvaisePrise - 1000;
    const TPosition& m = *c.M;
    const TNoeud& p1 = Noeud(c, ply - 1);
    const TNoeud& p2 = Noeud(c, ply - 2);
    const int32_t ip = IndicePiece(m, e.Piece);
    const int32_t a = e.Arrivee - 1;
    int32_t s = c.Historique[m.Trait][m.Pieces[e.Piece].Emplacement - 1][a];
    if (p1.Coup != AucunCoup) s += c.Continuation[p1.IndicePiece][p1.Arrivee][ip][a];
    if (p2.Coup != AucunCoup) s += c.Continuation[p2.IndicePiece][p2.Arrivee][ip][a];
    return s;
}

// The quiet moves left are not wanted: what remains is the losing captures,
// brought to the front, once the good ones are out.
void SauterCalmes(TSelecteur& s) {
    s.SansCalmes = true;
    if (s.Etape != TEtape::Tueurs && s.Etape != TEtape::Calmes && s.Etape != TEtape::Reste) return;
    TListeCoups& liste = *s.Liste;
    int32_t fin = s.Suivant - 1;
    for (int32_t k = s.Suivant; k <= s.Dernier; ++k) {
        if (EstTactique(liste.Coups[k])) Echanger(liste, ++fin, k);
    }
    s.Dernier = fin;
    s.Etape = TEtape::Reste;
}

// The next move, its entry brought to the front of what is left; nullptr at the end.
const TEntreeCoup* CoupSuivant(TSelecteur& s, const TFilModerne& c, int32_t ply) {
    const TPosition& m = *c.M;
    TListeCoups& liste = *s.Liste;
    for (;;) {
        const int32_t n = liste.NbCoups;
        switch (s.Etape) {
            case TEtape::Table: {
                s.Etape = TEtape::Generation;
                TEntreeCoup& e = s.EntreeTable;
                if (s.Table == AucunCoup ||
                    !CoupLegal(*c.M, DepartCode(s.Table), ArriveeCode(s.Table),
                               PromotionCode(s.Table), e) ||
                    (!s.Calmes && !EstTactique(e))) {
                    s.Table = AucunCoup;  // no move here, or none this search tries
                    break;
                }
                e.Score = NoteTable;
                return &e;
            }
            case TEtape::Generation:
                if (s.Calmes)
                    GenererCoups(*c.M);
                else
                    GenererTactiques(*c.M);
                s.Dernier = liste.NbCoups;
                s.Etape = TEtape::Tactiques;
                if (s.Table == AucunCoup) break;
                // The table move, already searched, set aside at the front.
                for (int32_t k = 1; k <= liste.NbCoups; ++k) {
                    const TEntreeCoup& e = liste.Coups[k];
                    if (e.Piece != s.EntreeTable.Piece || e.Arrivee != s.EntreeTable.Arrivee ||
                        e.Promotion != s.EntreeTable.Promotion)
                        continue;
                    Echanger(liste, 1, k);
                    s.Suivant = 2;
                    break;
                }
                break;
            case TEtape::Tactiques: {
                // The tactical moves to the front, scored by what they take.
                int32_t fin = s.Suivant - 1;
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    if (!EstTactique(e)) continue;
                    e.Score = NoteBonnePrise + ValeurPrise(m, e) * 16 -
                              ValeurSee[m.Pieces[e.Piece].Type] / 16;
                    Echanger(liste, ++fin, k);
                }
                s.FinTactiques = fin;
                s.Etape = TEtape::Prises;
                break;
            }
            case TEtape::Prises: {
                // Positive scores are not checked yet (a queen promotion that
                // takes nothing is a little under NoteBonnePrise): a checked
                // move that holds is handed out at once.
                if (s.Suivant <= s.FinTactiques) {
                    const int32_t k = Meilleur(liste, s.Suivant, s.FinTactiques);
                    TEntreeCoup& e = liste.Coups[k];
                    if (e.Score > 0) {
                        if (!EchangeAuMoins(m, m.Pieces[e.Piece].Emplacement, e.Arrivee,
                                            e.Promotion, 0)) {
                            e.Score += NoteMauvaisePrise - NoteBonnePrise;
                            break;
                        }
                        Echanger(liste, s.Suivant, k);
                        return &liste.Coups[s.Suivant++];
                    }
                }
                s.Etape = s.Calmes ? TEtape::Tueurs : TEtape::Fin;
                if (s.SansCalmes) SauterCalmes(s);
                break;
            }
            case TEtape::Tueurs: {
                if (s.Tueur == 3) {
                    s.Etape = TEtape::Calmes;
                    break;
                }
                const int32_t t = s.Tueur++;
                const TCoupCode code = s.Refutations[t];
                if (code == AucunCoup || code == s.Table) break;
                if (t > 0 && code == s.Refutations[0]) break;
                if (t > 1 && code == s.Refutations[1]) break;
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    if (EstTactique(e) || CodeEntree(m, e) != code) continue;
                    e.Score = t == 0 ? NoteTueur1 : t == 1 ? NoteTueur2 : NoteContre;
                    Echanger(liste, s.Suivant, k);
                    return &liste.Coups[s.Suivant++];
                }
                break;
            }
            case TEtape::Calmes:
                for (int32_t k = s.Suivant; k <= n; ++k) {
                    TEntreeCoup& e = liste.Coups[k];
                    if (!EstTactique(e)) e.Score = NoteCalme(c, ply, e);
                }
                s.Etape = TEtape::Reste;
                break;
            case TEtape::Reste:
                if (s.Suivant > s.Dernier) {
                    s.Etape = TEtape::Fin;
                    break;
                }
                Echanger(liste, s.Suivant, Meilleur(liste, s.Suivant, s.Dernier));
                return &liste.Coups[s.Suivant++];
            case TEtape::Fin:
                return nullptr;
        }
    }
}

// After a quiet move cut: killers, counter-move and histories, with a malus
// for the quiet moves tried before it.
void RecompenserCalme(TFilModerne& c, int32_t ply, int32_t profondeur, TCoupCode coup, int32_t ip,
                      const TCoupCode* calmes, const int32_t* piecesCalmes, int32_t nbCalmes) {
    TPosition& m = *c.M;
    TNoeud& n = Noeud(c, ply);
    const TNoeud& p1 = Noeud(c, ply - 1);
    const TNoeud& p2 = Noeud(c, ply - 2);
    if (n.Tueurs[0] != coup) {
        n.Tueurs[1] = n.Tueurs[0];
        n.Tueurs[0] = coup;
    }
    if (p1.Coup != AucunCoup) c.ContreCoups[p1.IndicePiece][p1.Arrivee] = coup;
    const int32_t bonus = Bonus(profondeur);
    const auto appliquer = [&](TCoupCode k, int32_t piece, int32_t b) {
        const int32_t de = DepartCode(k) - 1, vers = ArriveeCode(k) - 1;
        Saturer(c.Historique[m.Trait][de][vers], b);
        if (p1.Coup != AucunCoup)
            Saturer(c.Continuation[p1.IndicePiece][p1.Arrivee][piece][vers], b);
        if (p2.Coup != AucunCoup)
            Saturer(c.Continuation[p2.IndicePiece][p2.Arrivee][piece][vers], b);
    };
    appliquer(coup, ip, bonus);
    for (int32_t k = 0; k < nbCalmes; ++k) {
        if (calmes[k] != coup) appliquer(calmes[k], piecesCalmes[k], -bonus);
    }
}

// ---- Quiescence -------------------------------------------------------------

int32_t Quiescence(TFilModerne& c, int32_t alpha, int32_t beta, int32_t ply, bool pv) {
    TPosition& m = *c.M;
    // Step 1. Stop, count, line, depth reached.
    if (DoitArreter(c)) return 0;
    ++c.Noeuds;
    if (pv) c.LongueurPv[ply] = 0;
    if (ply > c.ProfondeurSelective) c.ProfondeurSelective = ply;
    // Step 2. Draws, and the end of the per-ply arrays.
    if (EstNulleModerne(m)) return 0;
    const bool echec = RoiEnEchec(m, m.Trait);
    if (ply >= c.PlyLimite) return echec ? 0 : EvalStatique(c, m, ply);
    // Step 3. The table: a cut outside the line, the move and evaluation kept.
    const TSondeModerne t = c.Table->Sonder(m.CleHachage, ply);
    if (!pv && t.Trouve &&
        (t.Borne == BorneExacte || (t.Borne == BorneInferieure && t.Score >= beta) ||
         (t.Borne == BorneSuperieure && t.Score <= alpha)))
        return t.Score;
    // Step 4. Stand pat, out of check.
    int32_t meilleur = -Mat + ply;
    int32_t eval = EvalAucune;
    if (!echec) {
        eval = t.Trouve && t.Eval != EvalAucune ? t.Eval : EvalStatique(c, m, ply);
        meilleur = eval;
        if (t.Trouve && ((t.Borne == BorneInferieure && t.Score > eval) ||
                         (t.Borne == BorneSuperieure && t.Score < eval)))
            meilleur = t.Score;
        if (meilleur >= beta) {
            if (!t.Trouve)
                c.Table->Stocker(m.CleHachage, ply, AucunCoup, meilleur, eval, 0, BorneInferieure);
            return meilleur;
        }
        alpha = std::max(alpha, meilleur);
    }
    // Step 5. The moves: every evasion in check, else only the captures and
    // queen promotions (no stalemate is seen here then).
    TSelecteur selecteur;
    PreparerSelecteur(selecteur, c, ply, t.Coup, echec);
    const int32_t alphaDepart = alpha;
    TCoupCode meilleurCoup = AucunCoup;
    int32_t joues = 0;
    while (const TEntreeCoup* suivant = CoupSuivant(selecteur, c, ply)) {
        const TEntreeCoup e = *suivant;
        const int32_t depart = m.Pieces[e.Piece].Emplacement;
        const bool tactique = EstTactique(e);
        // Step 6. Pruning: hopeless captures out of check, and a table move that loses.
        if (!echec) {
            if (e.Score == NoteTable && !EchangeAuMoins(m, depart, e.Arrivee, e.Promotion, 0))
                continue;
            // A queen promotion that takes nothing: searched here only as the table move.
            if (e.Score < NoteBonnePrise) continue;
            if (e.Promotion == AucunePromotion && eval + ValeurPrise(m, e) + MargeDelta <= alpha) {
                meilleur = std::max(meilleur, eval + ValeurPrise(m, e) + MargeDelta);
                continue;
            }
        } else if (joues > 0 && meilleur > -SeuilMat && !tactique && e.Score < NoteContre &&
                   !EchangeAuMoins(m, depart, e.Arrivee, e.Promotion, 0)) {
            continue;  // a quiet evasion that loses material, once one evasion holds
        }
        // Step 7. Make, search, take back.
        const TCoupCode code = CoderCoup(depart, e.Arrivee, e.Promotion);
        TNoeud& n = Noeud(c, ply);
        n.Coup = code;
        n.IndicePiece = IndicePiece(m, e.Piece);
        n.Arrivee = e.Arrivee - 1;
        JouerCoup(m, depart, e.Arrivee, e.Promotion);
        CoupJoueNnue(c.Nnue, ply + 1);
        c.Table->Prechercher(m.CleHachage);
        ++joues;
        const int32_t v = -Quiescence(c, -beta, -alpha, ply + 1, pv);
        AnnulerCoup(m);
        if (c.Arret) return 0;
        // Step 8. A better move: the line, alpha, or a cut.
        if (v > meilleur) {
            meilleur = v;
            if (v > alpha) {
                meilleurCoup = code;
                if (pv) PrendreLigne(c, ply, code);
                if (v >= beta) break;
                alpha = v;
            }
        }
    }
    if (echec && joues == 0) return -Mat + ply;  // no evasion: mate
    // Step 9. The table.
    const uint8_t borne = meilleur >= beta                 ? BorneInferieure
                          : (pv && meilleur > alphaDepart) ? BorneExacte
                                                           : BorneSuperieure;
    c.Table->Stocker(m.CleHachage, ply, meilleurCoup, meilleur, eval, 0, borne);
    return meilleur;
}

// ---- The main search --------------------------------------------------------

// searchmoves, and in a MultiPV search the moves of the lines found before the
// current one set aside.
inline bool EstCoupRacineAutorise(const TFilModerne& c, const TEntreeCoup& e, TCoupCode code) {
    for (int32_t k = 0; k < c.LigneCourante; ++k) {
        if (c.Lignes[k].Pv[0] == code) return false;
    }
    const TDemandeModerne& d = *c.Demande;
    if (d.NbCoupsRacine == 0) return true;
    for (int32_t k = 1; k <= d.NbCoupsRacine; ++k) {
        const TCoupMemorise& r = d.CoupsRacine[k];
        if (r.Piece == e.Piece && r.Arrivee == e.Arrivee && r.Promotion == e.Promotion) return true;
    }
    return false;
}

int32_t Chercher(TFilModerne& c, int32_t alpha, int32_t beta, int32_t profondeur, int32_t ply,
                 bool pv, bool coupure) {
    TPosition& m = *c.M;
    const bool racine = ply == 0;
    // Step 1. Depth exhausted: the quiescence search.
    if (profondeur <= 0) return Quiescence(c, alpha, beta, ply, pv);
    // Step 2. Stop, count, line, depth reached.
    if (DoitArreter(c)) return 0;
    ++c.Noeuds;
    if (pv) c.LongueurPv[ply] = 0;
    if (ply > c.ProfondeurSelective) c.ProfondeurSelective = ply;
    const bool echec = RoiEnEchec(m, m.Trait);
    if (!racine) {
        // Step 3. Draws, and the end of the per-ply arrays.
        if (EstNulleModerne(m)) return 0;
        if (ply >= c.PlyLimite) return echec ? 0 : EvalStatique(c, m, ply);
        // Step 4. Mate distance: no line here beats a mate already found nearer the root.
        alpha = std::max(alpha, -Mat + ply);
        beta = std::min(beta, Mat - ply - 1);
        if (alpha >= beta) return alpha;
    }
    // Step 5. The table: a cut outside the line when deep enough and the bound decides.
    const TSondeModerne t = c.Table->Sonder(m.CleHachage, ply);
    const TCoupCode coupTable = racine && c.CoupRacine != AucunCoup ? c.CoupRacine : t.Coup;
    if (!pv && t.Trouve && t.Profondeur >= profondeur &&
        (t.Borne == BorneExacte || (t.Borne == BorneInferieure && t.Score >= beta) ||
         (t.Borne == BorneSuperieure && t.Score <= alpha)))
        return t.Score;
    // Step 6. The static evaluation, corrected by the table's bound; whether it improves.
    TNoeud& noeud = Noeud(c, ply);
    Noeud(c, ply + 1).Tueurs[0] = Noeud(c, ply + 1).Tueurs[1] = AucunCoup;
    int32_t eval = EvalAucune;
    int32_t evalBrute = EvalAucune;
    bool progres = false;
    if (!echec) {
        evalBrute = t.Trouve && t.Eval != EvalAucune ? t.Eval : EvalStatique(c, m, ply);
        eval = evalBrute;
        if (t.Trouve && ((t.Borne == BorneInferieure && t.Score > eval) ||
                         (t.Borne == BorneSuperieure && t.Score < eval)))
            eval = t.Score;
        const int32_t avant = Noeud(c, ply - 2).Eval;
        progres = avant == EvalAucune || evalBrute > avant;
    }
    noeud.Eval = evalBrute;
    if (!pv && !echec) {
        // Step 7. Razoring: far below alpha, a quiescence search decides.
        if (profondeur <= 3 && eval + MargeRasoir * profondeur * profondeur < alpha) {
            const int32_t v = Quiescence(c, alpha - 1, alpha, ply, false);
            if (c.Arret) return 0;
            if (v < alpha) return v;
        }
        // Step 8. Reverse futility: far above beta, a shallow node is taken as a cut.
        if (profondeur <= ProfondeurRetourFutilite && eval < SeuilMat &&
            eval - MargeRetourFutilite * (profondeur - (progres ? 1 : 0)) >= beta)
            return eval;
        // Step 9. Null move, not in pawn endings; verified at high depth.
        if (!c.SansNul && profondeur >= 3 && eval >= beta && beta > -SeuilMat &&
            Noeud(c, ply - 1).Coup != AucunCoup && APieces(m)) {
            const int32_t r = 3 + profondeur / 3 + std::min((eval - beta) / 200, 3);
            noeud.Coup = AucunCoup;
            const TNul nul = JouerNul(m);
            CoupJoueNnue(c.Nnue, ply + 1);
            c.Table->Prechercher(m.CleHachage);
            int32_t v = -Chercher(c, -beta, -beta + 1, profondeur - r, ply + 1, false, !coupure);
            AnnulerNul(m, nul);
            if (c.Arret) return 0;
            if (v >= beta) {
                if (v >= SeuilMat) v = beta;
                if (profondeur < ProfondeurVerificationNul) return v;
                c.SansNul = true;
                const int32_t w = Chercher(c, beta - 1, beta, profondeur - r, ply, false, false);
                c.SansNul = false;
                if (c.Arret) return 0;
                if (w >= beta) return v;
            }
        }
    }
    // Step 10. Internal iterative reduction: no table move, a shallower search.
    if ((pv || coupure) && profondeur >= 4 && coupTable == AucunCoup) --profondeur;
    // Step 11. The moves, generated and noted as they are reached.
    TSelecteur selecteur;
    PreparerSelecteur(selecteur, c, ply, coupTable, true);
    // Step 12. The moves, best first.
    const int32_t alphaDepart = alpha;
    int32_t meilleur = -Infini;
    TCoupCode meilleurCoup = AucunCoup;
    int32_t nbCoups = 0;
    TCoupCode calmes[NbCalmesNotes];
    int32_t piecesCalmes[NbCalmesNotes];
    int32_t nbCalmes = 0;
    bool sauterCalmes = false;
    while (const TEntreeCoup* suivant = CoupSuivant(selecteur, c, ply)) {
        const TEntreeCoup e = *suivant;
        const int32_t depart = m.Pieces[e.Piece].Emplacement;
        const TCoupCode code = CoderCoup(depart, e.Arrivee, e.Promotion);
        if (racine && !EstCoupRacineAutorise(c, e, code)) continue;
        const bool calme = !EstTactique(e);
        const int32_t ip = IndicePiece(m, e.Piece);
        if (calme && sauterCalmes) continue;
        ++nbCoups;
        const int32_t histoire =
            calme ? c.Historique[m.Trait][depart - 1][e.Arrivee - 1] +
                        (Noeud(c, ply - 1).Coup != AucunCoup
                             ? c.Continuation[Noeud(c, ply - 1).IndicePiece]
                                             [Noeud(c, ply - 1).Arrivee][ip][e.Arrivee - 1]
                             : 0)
                  : 0;
        int32_t reduction = c.Reductions[std::min(profondeur, 63)][std::min(nbCoups, 63)];
        // Step 12.1 Pruning of late and hopeless moves, once a move holds.
        if (!racine && meilleur > -SeuilMat) {
            const int32_t profondeurReduite = std::max(profondeur - 1 - reduction, 0);
            if (calme) {
                if (!pv && profondeur <= 8 && nbCoups > SeuilCoupsTardifs(profondeur, progres)) {
                    sauterCalmes = true;
                    SauterCalmes(selecteur);
                    continue;
                }
                if (!echec && profondeurReduite <= ProfondeurFutilite &&
                    eval + MargeFutilite + MargeFutiliteParPly * profondeurReduite <= alpha) {
                    sauterCalmes = true;
                    SauterCalmes(selecteur);
                    continue;
                }
                if (profondeurReduite < 4 && histoire < ElaguageHistoire * profondeur) continue;
                if (!EchangeAuMoins(m, depart, e.Arrivee, e.Promotion,
                                    SeeCalmeParPly2 * profondeurReduite * profondeurReduite))
                    continue;
            } else if (profondeur <= 8 && e.Score < NoteBonnePrise &&
                       !EchangeAuMoins(m, depart, e.Arrivee, e.Promotion,
                                       SeeCaptureParPly * profondeur)) {
                continue;
            }
        }
        // Step 12.2 Make the move; a check extends the line.
        if (racine && c.ProfondeurRacine > 1 && c.Numero == 0) {
            c.TexteCourant = TexteCoup(m, depart, e.Arrivee, e.Promotion);
            TRapport r = Rapport(c, TGenreRapport::DebutCoupRacine);
            r.NumeroCoup = nbCoups;
            r.TexteCoup = c.TexteCourant.Vue();
            r.Ligne = &c.LigneRapport;
            if (r.Temps >= 1000) c.Canal->Rapporter(c.Canal->Contexte, r);
        }
        noeud.Coup = code;
        noeud.IndicePiece = ip;
        noeud.Arrivee = e.Arrivee - 1;
        JouerCoup(m, depart, e.Arrivee, e.Promotion);
        CoupJoueNnue(c.Nnue, ply + 1);
        c.Table->Prechercher(m.CleHachage);
        const bool donneEchec = RoiEnEchec(m, m.Trait);
        const int32_t extension = donneEchec && ply < 2 * c.ProfondeurRacine ? 1 : 0;
        const int32_t nouvelle = profondeur - 1 + extension;
        // Step 12.3 Late moves first at a reduced depth with a null window; the
        // others with a null window; the line's moves with the full window.
        int32_t v = 0;
        if (profondeur >= 3 && nbCoups > 1 + (pv ? 1 : 0) && (calme || e.Score < NoteBonnePrise)) {
            if (!pv) ++reduction;
            if (coupure) ++reduction;
            if (!progres) ++reduction;
            if (donneEchec) --reduction;
            if (calme)
                reduction -= histoire / DiviseurHistoireReduction;
            else
                --reduction;
            reduction = std::clamp(reduction, 0, nouvelle - 1);
            v = -Chercher(c, -alpha - 1, -alpha, nouvelle - reduction, ply + 1, false, true);
            if (v > alpha && reduction > 0)
                v = -Chercher(c, -alpha - 1, -alpha, nouvelle, ply + 1, false, !coupure);
        } else if (!pv || nbCoups > 1) {
            v = -Chercher(c, -alpha - 1, -alpha, nouvelle, ply + 1, false, !coupure);
        }
        if (pv && (nbCoups == 1 || (v > alpha && (racine || v < beta))))
            v = -Chercher(c, -beta, -alpha, nouvelle, ply + 1, true, false);
        AnnulerCoup(m);
        if (c.Arret) return 0;
        if (calme && nbCalmes < NbCalmesNotes) {
            calmes[nbCalmes] = code;
            piecesCalmes[nbCalmes++] = ip;
        }
        // Step 12.4 A better move: the line, alpha, or a cut.
        if (v > meilleur) {
            meilleur = v;
            if (v > alpha) {
                meilleurCoup = code;
                if (pv) PrendreLigne(c, ply, code);
                if (racine) {
                    c.MeilleurIteration = code;
                    c.ScoreIteration = v;
                }
                if (v >= beta) {
                    if (calme)
                        RecompenserCalme(c, ply, profondeur, code, ip, calmes, piecesCalmes,
                                         nbCalmes);
                    break;
                }
                alpha = v;
            }
        }
    }
    // Step 13. No move searched: mate or stalemate (or every root move excluded).
    if (nbCoups == 0) return racine ? alpha : (echec ? -Mat + ply : 0);
    if (meilleur == -Infini) meilleur = alpha;  // every move pruned
    // Step 14. The table.
    const uint8_t borne = meilleur >= beta                 ? BorneInferieure
                          : (pv && meilleur > alphaDepart) ? BorneExacte
                                                           : BorneSuperieure;
    c.Table->Stocker(m.CleHachage, ply, meilleurCoup, meilleur, evalBrute, profondeur, borne);
    return meilleur;
}

// ---- Iterative deepening ----------------------------------------------------

// A coded line as the reports and the front end take it: piece numbers and
// departure squares, as far as every move is legal.
void LigneDe(TPosition& m, const TCoupCode* coups, int32_t longueur, TLigne& ligne) {
    ligne.Longueur = 0;
    int32_t joues = 0;
    for (int32_t k = 0; k < longueur && k < LongueurLigneMax && m.Ply < PlyMaximum; ++k) {
        const int32_t de = DepartCode(coups[k]), vers = ArriveeCode(coups[k]);
        const int32_t promotion = PromotionCode(coups[k]);
        GenererCoups(m);
        const TListeCoups& liste = m.ListeCoups[m.Ply];
        bool legal = false;
        for (int32_t i = 1; i <= liste.NbCoups && !legal; ++i) {
            const TEntreeCoup& e = liste.Coups[i];
            legal = m.Pieces[e.Piece].Emplacement == de && e.Arrivee == vers &&
                    e.Promotion == promotion;
        }
        if (!legal) break;
        ligne.CoupsLigne[ligne.Longueur++] = TCoupLigne{m.Echiquier[de], vers, promotion, de};
        JouerCoup(m, de, vers, promotion);
        ++joues;
    }
    for (int32_t k = 0; k < joues; ++k) AnnulerCoup(m);
    GenererCoups(m);  // the root list is whole again for whoever reads it next
}

// The end of an iteration (or a failed window: a bound, no line), reported by
// the main thread; ligne is the MultiPV index, 0 first.
void RapporterIteration(TFilModerne& c, int32_t score, uint8_t borne, int32_t ligne,
                        const TCoupCode* pv, int32_t longueur) {
    if (c.Numero != 0) return;
    TPosition& m = *c.M;
    TRapport r = Rapport(c, TGenreRapport::FinIteration);
    r.Score = score;
    r.Borne = borne;
    r.IndiceLigne = c.Demande->NbLignes > 1 ? ligne + 1 : 0;
    if (borne == BorneExacte) {
        LigneDe(m, pv, longueur, c.LigneRapport);
    } else {
        c.LigneRapport.Longueur = 0;
    }
    r.Ligne = &c.LigneRapport;
    c.Canal->Rapporter(c.Canal->Contexte, r);
}

// Lazy SMP: each helper leaves out some depths, in blocks of its own size and
// phase, so that the threads spread over the next iterations instead of all
// searching the same one; what one finds reaches the others through the table.
constexpr int32_t TailleSaut[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int32_t PhaseSaut[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool SauteProfondeur(int32_t numero, int32_t profondeur) {
    if (numero == 0) return false;
    const int32_t i = (numero - 1) % 20;
    return ((profondeur + PhaseSaut[i]) / TailleSaut[i]) % 2 != 0;
}

// Iterative deepening of one thread, with an aspiration window; each MultiPV
// line in turn. The main thread also keeps the limits: the stability of the
// best move and of the score stretch or shrink the soft bound.
void Approfondir(TFilModerne& c, int32_t profondeurMax) {
    const TDemandeModerne& demande = *c.Demande;
    const bool infini = demande.Infini;
    double instabilite = 0;
    int32_t scorePrecedent = 0;
    for (int32_t profondeur = 1; profondeur <= profondeurMax; ++profondeur) {
        if (SauteProfondeur(c.Numero, profondeur)) continue;
        c.ProfondeurRacine = profondeur;
        c.NoeudsIteration0 = c.Noeuds;
        // Step 1. Each line, the window widened until its score falls inside;
        // the lines kept sorted by score.
        for (c.LigneCourante = 0; c.LigneCourante < c.NbLignes; ++c.LigneCourante) {
            const int32_t ligne = c.LigneCourante;
            TLigneRacine& l = c.Lignes[ligne];
            c.CoupRacine = ligne == 0 ? c.PvRetenue[0] : l.Pv[0];
            const int32_t attendu = ligne == 0 ? c.ScoreRetenu : l.Score;
            int32_t delta = FenetreAspiration;
            int32_t alpha = -Infini, beta = Infini;
            if (profondeur >= ProfondeurAspiration) {
                alpha = std::max(attendu - delta, -Infini);
                beta = std::min(attendu + delta, Infini);
            }
            int32_t score = 0;
            for (;;) {
                // A stop keeps only a move of this window: a failed one's is a bound.
                c.MeilleurIteration = AucunCoup;
                score = Chercher(c, alpha, beta, profondeur, 0, true, false);
                if (c.Arret) break;
                if (score <= alpha) {
                    RapporterIteration(c, score, BorneSuperieure, ligne, nullptr, 0);
                    beta = (alpha + beta) / 2;
                    alpha = std::max(score - delta, -Infini);
                } else if (score >= beta) {
                    RapporterIteration(c, score, BorneInferieure, ligne, nullptr, 0);
                    beta = std::min(score + delta, Infini);
                } else {
                    break;
                }
                delta += delta / 2;
            }
            if (c.Arret) break;
            std::memcpy(l.Pv, c.Pv[0], static_cast<size_t>(c.LongueurPv[0]) * sizeof(TCoupCode));
            l.Longueur = c.LongueurPv[0];
            l.Score = score;
            for (int32_t k = ligne; k > 0 && c.Lignes[k].Score > c.Lignes[k - 1].Score; --k)
                std::swap(c.Lignes[k], c.Lignes[k - 1]);
        }
        // Step 2. Stopped: the iteration's best move counts if it found one
        // (with MultiPV, once its first line is whole).
        if (c.Arret) {
            if (c.LigneCourante > 0) {
                std::memcpy(c.PvRetenue, c.Lignes[0].Pv,
                            static_cast<size_t>(c.Lignes[0].Longueur) * sizeof(TCoupCode));
                c.LongueurPvRetenue = c.Lignes[0].Longueur;
                c.ScoreRetenu = c.Lignes[0].Score;
            } else if (c.MeilleurIteration != AucunCoup && c.LongueurPv[0] > 0 &&
                       c.Pv[0][0] == c.MeilleurIteration) {
                std::memcpy(c.PvRetenue, c.Pv[0],
                            static_cast<size_t>(c.LongueurPv[0]) * sizeof(TCoupCode));
                c.LongueurPvRetenue = c.LongueurPv[0];
                c.ScoreRetenu = c.ScoreIteration;
            }
            break;
        }
        // Step 3. The iteration's first line is kept; every line is reported.
        const TLigneRacine& premiere = c.Lignes[0];
        const bool change = c.LongueurPvRetenue > 0 && premiere.Pv[0] != c.PvRetenue[0];
        std::memcpy(c.PvRetenue, premiere.Pv,
                    static_cast<size_t>(premiere.Longueur) * sizeof(TCoupCode));
        c.LongueurPvRetenue = premiere.Longueur;
        c.ScoreRetenu = premiere.Score;
        c.ProfondeurRetenue = profondeur;
        const int32_t score = premiere.Score;
        for (int32_t k = 0; k < c.NbLignes; ++k)
            RapporterIteration(c, c.Lignes[k].Score, BorneExacte, k, c.Lignes[k].Pv,
                               c.Lignes[k].Longueur);
        if (c.Numero != 0) {
            // A helper publishes its iteration and goes on until it is stopped.
            const std::lock_guard<std::mutex> verrou(c.VerrouPublie);
            std::memcpy(c.PvPubliee, c.PvRetenue,
                        static_cast<size_t>(c.LongueurPvRetenue) * sizeof(TCoupCode));
            c.LongueurPubliee = c.LongueurPvRetenue;
            c.ProfondeurPubliee = profondeur;
            c.ScorePublie = c.ScoreRetenu;
            continue;
        }
        // Step 4. Limits: a mate found within the asked number of moves, the clock.
        if (demande.Mat > 0 && score >= SeuilMat && DistanceMat(score) <= demande.Mat) break;
        if (demande.Mat > 0 && profondeur >= 2 * demande.Mat + 5) break;
        if (demande.Noeuds != 0 && c.Noeuds + c.NoeudsAides >= demande.Noeuds) break;
        instabilite = instabilite / 2 + (change ? 1.0 : 0.0);
        if (!infini && !c.EnPonder && demande.Horloge && profondeur > 1) {
            double facteur = 0.75 + 0.6 * instabilite;
            if (profondeur >= 6 && score < scorePrecedent - 20) facteur *= 1.3;
            const int64_t doux =
                std::min<int64_t>(static_cast<int64_t>(c.Budget.Doux * facteur), c.Budget.Dur);
            if (static_cast<int64_t>(c.Horloge() - c.DepartChrono) >= doux) break;
        }
        scorePrecedent = score;
    }
}

// A thread's state ready to search m: the main thread (numero 0) with the
// request's clock and lines, a helper with one line and no clock of its own.
void PreparerFil(TFilModerne& c, TPosition& m, const TCanal& canal,
                 const TDemandeModerne& demande) {
    c.M = &m;
    c.Canal = &canal;
    c.Demande = &demande;
    c.Budget = demande.Infini ? TBudgetModerne{-1, -1} : BudgetModerne(demande);
    c.Depart = c.DepartChrono = c.Horloge();
    c.EnPonder = demande.Ponder && demande.Drapeaux != nullptr &&
                 !demande.Drapeaux->PonderHit.load(std::memory_order_relaxed);
    c.Arret = false;
    c.Compteur = 0;
    c.Noeuds = 0;
    c.NoeudsAides = 0;
    c.NoeudsPublies.store(0, std::memory_order_relaxed);
    c.PlyRacine = m.Ply;
    c.Nnue.Reseau = *c.ReseauEnUsage;
    NouvelleRacineNnue(c.Nnue);
    c.PlyLimite = std::min(PlyMaxModerne - 1, PlyMaximum - 2 - m.Ply);
    c.SansNul = false;
    c.LongueurPvRetenue = 0;
    c.PvRetenue[0] = AucunCoup;
    c.ScoreRetenu = 0;
    c.ProfondeurRetenue = 0;
    c.ProfondeurSelective = 0;
    for (int32_t k = 0; k < 2; ++k) c.Pile[k] = TNoeud{EvalAucune, AucunCoup, 0, 0, {0, 0}};
    c.Pile[2].Tueurs[0] = c.Pile[2].Tueurs[1] = AucunCoup;
    // MultiPV: as many lines as asked, and as there are root moves to search.
    c.LigneCourante = 0;
    int32_t coups = 0;
    GenererCoups(m);
    const TListeCoups& liste = m.ListeCoups[m.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        if (EstCoupRacineAutorise(c, liste.Coups[i], CodeDe(m, liste.Coups[i]))) ++coups;
    }
    const int32_t demandees = c.Numero == 0 ? std::max(demande.NbLignes, 1) : 1;
    c.NbLignes = std::clamp(std::min(demandees, coups), 1, NbLignesMax);
    for (int32_t k = 0; k < c.NbLignes; ++k) {
        c.Lignes[k].Pv[0] = AucunCoup;
        c.Lignes[k].Longueur = 0;
        c.Lignes[k].Score = 0;
    }
}

// ---- The threads ------------------------------------------------------------

// A continuation history of fresh zero pages in place of the old one; false,
// with the old one kept, when the memory is not there.
bool NouvelleContinuation(TFilModerne& c) {
    void* bloc = PlateformeAllouer(sizeof(TContinuation), false);
    if (bloc == nullptr) return false;
    if (c.Continuation != nullptr) PlateformeLiberer(c.Continuation, sizeof(TContinuation));
    c.Continuation = static_cast<int16_t(*)[64][12][64]>(bloc);
    return true;
}

// Null when the memory is not there.
TFilModerne* CreerFil(TChercheurModerne& s, int32_t numero) {
    auto* c = new (std::nothrow) TFilModerne();
    if (c == nullptr) return nullptr;
    if (!NouvelleContinuation(*c)) {
        delete c;
        return nullptr;
    }
    for (int32_t d = 0; d < 64; ++d) {
        for (int32_t n = 0; n < 64; ++n) {
            const double r = d == 0 || n == 0 ? 0.0 : 0.75 + std::log(d) * std::log(n) / 2.25;
            c->Reductions[d][n] = static_cast<int8_t>(std::min(r, 40.0));
        }
    }
    c->Table = &s.Table;
    c->ReseauEnUsage = &s.ReseauEnUsage;
    c->Nnue.Chemin = MeilleurCheminNnue();
    c->Numero = numero;
    c->Partage = &s.Partage;
    c->Horloge = PlateformeTicks;
    return c;
}

void ViderFil(TFilModerne& c) {
    std::memset(c.Historique, 0, sizeof(c.Historique));
    if (!NouvelleContinuation(c)) std::memset(c.Continuation, 0, sizeof(TContinuation));
    std::memset(c.ContreCoups, 0, sizeof(c.ContreCoups));
    std::memset(c.Pile, 0, sizeof(c.Pile));
}

// A helper's life, from the search number it was made at. Its state and
// position are made first, here: their megabytes are written for the first
// time by the thread that uses them, every helper at once, while the session
// goes on (made on the session's thread, 63 of them held "setoption" and the
// "go" and "stop" after it for half a second). A search that starts meanwhile
// has the helper join it once ready. Then it waits for a search, copies the
// root, searches until the main thread stops it, counts itself out, and waits again.
void BoucleAide(TChercheurModerne& s, int32_t k, uint64_t vue) {
    TAideModerne& a = s.Aides[k];
    TFilModerne* fil = CreerFil(s, k + 1);
    TPosition* position = fil != nullptr ? CreerPosition(false) : nullptr;
    if (position == nullptr) {
        delete fil;
        fil = nullptr;
    }
    std::unique_lock<std::mutex> verrou(s.Verrou);
    a.Fil = fil;
    a.Position = position;
    s.FilsAides[k].store(fil, std::memory_order_release);
    ++s.AidesFaits;
    s.FinAides.notify_all();
    for (;;) {
        s.Reveil.wait(verrou, [&] { return s.Fermeture || s.Generation != vue; });
        if (s.Fermeture) return;
        vue = s.Generation;
        if (fil == nullptr) {
            if (--s.AidesActifs == 0) s.FinAides.notify_all();
            continue;
        }
        const TDemandeModerne& demande = s.DemandeAides;
        const int32_t profondeurMax = s.ProfondeurMaxAides;
        verrou.unlock();
        CopierPosition(*a.Position, *s.RacineAides);
        PreparerFil(*a.Fil, *a.Position, CanalMuet, demande);
        Approfondir(*a.Fil, profondeurMax);
        a.Fil->NoeudsPublies.store(a.Fil->Noeuds, std::memory_order_relaxed);
        verrou.lock();
        if (--s.AidesActifs == 0) s.FinAides.notify_all();
    }
}

// Every helper back waiting (they stop by themselves once told to).
void AttendreAides(TChercheurModerne& s) {
    if (s.NbAides == 0) return;
    std::unique_lock<std::mutex> verrou(s.Verrou);
    s.FinAides.wait(verrou, [&] { return s.AidesActifs == 0; });
}

// The helpers, all waiting, started on the root; nothing published yet.
void LancerAides(TChercheurModerne& s, const TPosition& m, const TDemandeModerne& demande,
                 int32_t profondeurMax) {
    if (s.NbAides == 0) return;
    CopierPosition(*s.RacineAides, m);
    s.Partage.ArretAides.store(false, std::memory_order_relaxed);
    for (int32_t k = 0; k < s.NbAides; ++k) {
        TFilModerne* a = s.FilsAides[k].load(std::memory_order_acquire);
        if (a == nullptr) continue;  // not made yet: it starts with nothing published
        a->NoeudsPublies.store(0, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> verrou(a->VerrouPublie);
        a->ProfondeurPubliee = 0;
        a->LongueurPubliee = 0;
    }
    {
        const std::lock_guard<std::mutex> verrou(s.Verrou);
        s.DemandeAides = demande;
        s.ProfondeurMaxAides = profondeurMax;
        s.AidesActifs = s.NbAides;
        ++s.Generation;
    }
    s.Reveil.notify_all();
}

void FermerAides(TChercheurModerne& s) {
    AttendreAides(s);
    {
        const std::lock_guard<std::mutex> verrou(s.Verrou);
        s.Fermeture = true;
    }
    s.Reveil.notify_all();
    for (int32_t k = 0; k < s.NbAides; ++k) {
        s.Aides[k].Thread.join();
        delete s.Aides[k].Fil;
        if (s.Aides[k].Position != nullptr) DetruirePosition(s.Aides[k].Position);
    }
    delete[] s.Aides;
    delete[] s.FilsAides;
    s.Aides = nullptr;
    s.FilsAides = nullptr;
    s.NbAides = 0;
    s.AidesFaits = 0;
    s.Principal->Aides = nullptr;
    s.Principal->NbAides = 0;
    s.Fermeture = false;
}

// The table emptied by as many threads as search, every page written: a search
// of several threads then finds it in memory. No more threads than the machine
// has cores: more only fight over the pages.
void EffacerTable(TChercheurModerne& s) {
    const auto coeurs = static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
    const int32_t aides = std::min(s.NbAides, coeurs - 1);
    const size_t n = static_cast<size_t>(aides) + 1;
    std::vector<std::thread> fils;
    for (int32_t k = 0; k < aides; ++k) {
        const size_t tranche = static_cast<size_t>(k) + 1;
        fils.emplace_back([&s, tranche, n] { s.Table.ViderTranche(tranche, n); });
    }
    s.Table.ViderTranche(0, n);
    for (std::thread& f : fils) f.join();
    s.Table.RemettreAge();
}

}  // namespace

TBudgetModerne BudgetModerne(const TDemandeModerne& d) {
    TBudgetModerne b{-1, -1};
    if (d.Horloge) {
        // What is left once the margin is kept back; a clock below the margin
        // still leaves a quarter of itself.
        const int64_t t = std::max<int64_t>(d.Temps, 0);
        const int64_t reste = std::max<int64_t>({t - d.Marge, t / 4, 1});
        const int64_t inc = std::max<int64_t>(d.Increment, 0);
        const int64_t parts = d.CoupsRestants > 0 ? std::min(d.CoupsRestants, 50) : CoupsAttendus;
        const int64_t optimum = reste / parts + inc * 3 / 4;
        const int64_t plafond = d.CoupsRestants == 1 ? reste * 4 / 5 : reste * 2 / 5;
        b.Dur = std::clamp<int64_t>(optimum * 4, 1, plafond);
        b.Doux = std::clamp<int64_t>(optimum * 3 / 5, 1, b.Dur);
    }
    if (d.TempsFixe >= 0) {
        const int64_t fixe = std::max<int64_t>(d.TempsFixe - d.Marge, 1);
        b.Dur = b.Dur < 0 ? fixe : std::min(b.Dur, fixe);
        b.Doux = b.Dur;
    }
    return b;
}

TChercheurModerne* CreerChercheurModerne(int32_t mo) {
    auto* c = new TChercheurModerne();
    c->Reseau.reset(new TReseauNnue);
    if (!LireNnue(OctetsNnueEmbarque(), TailleNnueEmbarque(), *c->Reseau).empty()) {
        delete c;
        throw std::logic_error("the embedded network does not read");
    }
    if (!c->Table.Redimensionner(mo)) {
        delete c;
        throw std::bad_alloc();
    }
    c->Principal = CreerFil(*c, 0);
    c->RacineAides = c->Principal != nullptr ? CreerPosition() : nullptr;
    if (c->RacineAides == nullptr) {
        DetruireChercheurModerne(c);
        throw std::bad_alloc();
    }
    return c;
}

void DetruireChercheurModerne(TChercheurModerne* c) {
    if (c == nullptr) return;
    if (c->Principal != nullptr) FermerAides(*c);
    delete c->Principal;
    if (c->RacineAides != nullptr) DetruirePosition(c->RacineAides);
    delete c;
}

void FixerFilsModerne(TChercheurModerne& c, int32_t fils) {
    const int32_t aides = std::clamp(fils, 1, FilsMaxModerne) - 1;
    if (aides == c.NbAides) return;
    FermerAides(c);
    c.Aides = new TAideModerne[static_cast<size_t>(aides)]();
    c.FilsAides = new std::atomic<TFilModerne*>[static_cast<size_t>(aides)]();
    for (int32_t k = 0; k < aides; ++k) {
        c.Aides[k].Thread = std::thread(BoucleAide, std::ref(c), k, c.Generation);
        c.NbAides = k + 1;
    }
    c.Principal->Aides = c.FilsAides;
    c.Principal->NbAides = c.NbAides;
    if (c.NbAides > 0) EffacerTable(c);
}

void AttendreAidesFaits(TChercheurModerne& c) {
    std::unique_lock<std::mutex> verrou(c.Verrou);
    c.FinAides.wait(verrou, [&] { return c.AidesFaits == c.NbAides; });
}

int32_t FilsModerne(const TChercheurModerne& c) {
    return c.NbAides + 1;
}

bool RedimensionnerChercheurModerne(TChercheurModerne& c, int32_t mo) {
    AttendreAides(c);
    if (!c.Table.Redimensionner(mo)) return false;
    if (c.NbAides > 0) EffacerTable(c);
    return true;
}

void ViderChercheurModerne(TChercheurModerne& c) {
    AttendreAides(c);
    if (c.NbAides > 0) {
        EffacerTable(c);
    } else {
        c.Table.Vider();
    }
    ViderFil(*c.Principal);
    // A helper still being made starts empty.
    for (int32_t k = 0; k < c.NbAides; ++k) {
        TFilModerne* a = c.FilsAides[k].load(std::memory_order_acquire);
        if (a != nullptr) ViderFil(*a);
    }
}

void FixerNnueModerne(TChercheurModerne& c, bool oui) {
    const TReseauNnue* r = oui ? c.Reseau.get() : nullptr;
    if (r == c.ReseauEnUsage) return;
    ViderChercheurModerne(c);  // no evaluation of the other kind left in the table
    c.ReseauEnUsage = r;
}

std::string_view ChargerNnueModerne(TChercheurModerne& c, std::string_view chemin) {
    std::unique_ptr<TReseauNnue> r(new TReseauNnue);
    std::string_view erreur;
    if (chemin == NnueEmbarque) {
        erreur = LireNnue(OctetsNnueEmbarque(), TailleNnueEmbarque(), *r);
    } else {
        char nom[4096];
        if (chemin.size() >= sizeof(nom)) return "the path is too long";
        std::memcpy(nom, chemin.data(), chemin.size());
        nom[chemin.size()] = 0;
        erreur = ChargerFichierNnue(nom, *r);
    }
    if (!erreur.empty()) return erreur;
    AttendreAides(c);
    const bool actif = c.ReseauEnUsage != nullptr;
    if (actif) ViderChercheurModerne(c);
    c.Reseau = std::move(r);
    if (actif) c.ReseauEnUsage = c.Reseau.get();
    return {};
}

bool NnueModerne(const TChercheurModerne& c) {
    return c.ReseauEnUsage != nullptr;
}

int32_t ScoreModerne(const TChercheurModerne& c) {
    return c.ScoreDernier;
}

TResultatRecherche RechercherModerne(TChercheurModerne& s, TPosition& m, const TCanal& canal,
                                     const TDemandeModerne& demande) {
    TResultatRecherche resultat{};
    if (m.Ply < 1 || m.Ply >= PlyMaximum) return resultat;
    GenererCoups(m);
    if (m.ListeCoups[m.Ply].NbCoups == 0) return resultat;

    // Step 1. The helpers of the last search back waiting; the main thread's
    // state, the table's new age, the helpers started on their copies of the root.
    AttendreAides(s);
    TFilModerne& c = *s.Principal;
    PreparerFil(c, m, canal, demande);
    s.Table.NouvelleRecherche();
    const int32_t profondeurMax = demande.Profondeur > 0
                                      ? std::min(demande.Profondeur, ProfondeurMaxModerne)
                                      : ProfondeurMaxModerne;
    LancerAides(s, m, demande, profondeurMax);

    // Step 2. The main thread's iterative deepening; then the helpers are told
    // to stop. The answer does not wait for them: the next call on the search
    // does (when there are more threads than free cores, the last of them may
    // take a while to get one and see the stop).
    Approfondir(c, profondeurMax);
    s.Partage.ArretAides.store(true, std::memory_order_relaxed);

    // Step 3. The line played: the main thread's, unless a helper has finished
    // a deeper iteration (the deepest wins, the main thread on a tie). MultiPV
    // keeps the main thread's, whose first line it is.
    uint64_t noeuds = c.Noeuds;
    for (int32_t k = 0; k < s.NbAides; ++k) {
        TFilModerne* fil = s.FilsAides[k].load(std::memory_order_acquire);
        if (fil == nullptr) continue;
        TFilModerne& a = *fil;
        noeuds += a.NoeudsPublies.load(std::memory_order_relaxed);
        if (c.NbLignes > 1) continue;
        const std::lock_guard<std::mutex> verrou(a.VerrouPublie);
        if (a.LongueurPubliee > 0 && a.ProfondeurPubliee > c.ProfondeurRetenue) {
            std::memcpy(c.PvRetenue, a.PvPubliee,
                        static_cast<size_t>(a.LongueurPubliee) * sizeof(TCoupCode));
            c.LongueurPvRetenue = a.LongueurPubliee;
            c.ProfondeurRetenue = a.ProfondeurPubliee;
            c.ScoreRetenu = a.ScorePublie;
        }
    }

    // Step 4. The move: the kept line's first, or the first legal move.
    GenererCoups(m);
    if (c.LongueurPvRetenue == 0) {
        const TListeCoups& liste = m.ListeCoups[m.Ply];
        const TEntreeCoup& e = liste.Coups[1];
        c.PvRetenue[0] = CodeDe(m, e);
        c.LongueurPvRetenue = 1;
    }
    LigneDe(m, c.PvRetenue, c.LongueurPvRetenue, resultat.LigneRetenue);
    if (resultat.LigneRetenue.Longueur == 0) {
        const TEntreeCoup& e = m.ListeCoups[m.Ply].Coups[1];
        resultat.LigneRetenue.CoupsLigne[0] =
            TCoupLigne{e.Piece, e.Arrivee, e.Promotion, m.Pieces[e.Piece].Emplacement};
        resultat.LigneRetenue.Longueur = 1;
    }
    resultat.Trouve = true;
    resultat.Coup = resultat.LigneRetenue.CoupsLigne[0];
    resultat.LigneInterrompue.Longueur = 0;
    resultat.Bilan = TBilanRecherche{noeuds, std::max(c.ProfondeurRetenue, 1)};
    resultat.Score = c.ScoreRetenu;
    resultat.ProfondeurLigne = std::max(c.ProfondeurRetenue, 1);
    resultat.SelectiveLigne = c.ProfondeurSelective;
    s.ScoreDernier = c.ScoreRetenu;
    return resultat;
}
