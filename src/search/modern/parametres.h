// Every tuned number of the modern search, named, in one place: margins,
// depths, factors of the reductions, the histories and the clock. A tuner
// reaches them here; nothing else in search/modern/ holds a tuned literal.
#pragma once

#include <algorithm>
#include <cstdint>

namespace moderne {

// ---- Constants that are not tuned -----------------------------------------

inline constexpr int32_t Infini = 32000;
inline constexpr int32_t EvalAucune = -31000;         // no static evaluation (in check)
inline constexpr int32_t EvalMax = 14000;             // static scores stay clear of mates
inline constexpr int32_t NbCalmesNotes = 64;          // quiet moves remembered for the malus
inline constexpr uint32_t MasqueSondage = 1023;       // the clock is read every 1024 nodes
inline constexpr uint32_t MasquePeriodique = 0xFFFF;  // a periodic report every 64 clock reads
// Late-move reductions are held in bytes; this keeps them there.
inline constexpr double ReductionMax = 40.0;

// Move order: table move, good captures, killers, counter-move, quiet moves by
// history, bad captures.
inline constexpr int32_t NoteTable = 1 << 30;
inline constexpr int32_t NoteBonnePrise = 1 << 28;
inline constexpr int32_t NoteTueur1 = 1 << 27;
inline constexpr int32_t NoteTueur2 = NoteTueur1 - 1;
inline constexpr int32_t NoteContre = NoteTueur1 - 2;
inline constexpr int32_t NoteMauvaisePrise = -(1 << 28);
inline constexpr int32_t NoteSousPromotion = NoteMauvaisePrise - 1000;  // after every quiet move

// ---- The tuned numbers ------------------------------------------------------

// How a row's number is held: a whole number, a clock's whole number, or a
// factor written in hundredths (75 is 0.75, the same double as the literal).
struct TEntier {
    using T = int32_t;
    static constexpr T De(int64_t n) { return static_cast<T>(n); }
    static constexpr bool Centiemes = false;
};
struct TLong {
    using T = int64_t;
    static constexpr T De(int64_t n) { return n; }
    static constexpr bool Centiemes = false;
};
struct TCentiemes {
    using T = double;
    static constexpr T De(int64_t n) { return static_cast<double>(n) / 100.0; }
    static constexpr bool Centiemes = true;
};

// One row per tuned number: name, how it is held, default, minimum, maximum,
// and the step a tuner moves it by. The bounds keep the search sound (no
// divisor reaches zero, the histories stay within 16 bits).
#define SKARVOLIN_PARAMETRES_MODERNES(X)                                                         \
    /* The aspiration window: the first half width, widened by delta / the divisor */            \
    X(FenetreAspiration, TEntier, 15, 5, 60, 3)                                                  \
    X(ProfondeurAspiration, TEntier, 5, 2, 10, 1)                                                \
    X(DiviseurElargissement, TEntier, 2, 1, 6, 1)                                                \
    /* Razoring: eval + MargeRasoir * depth^2 under alpha, up to ProfondeurRasoir */             \
    X(MargeRasoir, TEntier, 250, 50, 600, 25)                                                    \
    X(ProfondeurRasoir, TEntier, 3, 1, 6, 1)                                                     \
    /* Reverse futility: a margin per ply of depth */                                            \
    X(MargeRetourFutilite, TEntier, 80, 30, 200, 8)                                              \
    X(ProfondeurRetourFutilite, TEntier, 8, 3, 14, 1)                                            \
    /* Futility of quiet moves: a base margin and one per ply of reduced depth */                \
    X(MargeFutilite, TEntier, 100, 0, 300, 15)                                                   \
    X(MargeFutiliteParPly, TEntier, 90, 30, 200, 8)                                              \
    X(ProfondeurFutilite, TEntier, 8, 3, 14, 1)                                                  \
    /* Exchanges: captures losing more than this per ply, quiet moves per ply squared */         \
    X(SeeCaptureParPly, TEntier, -90, -250, -20, 10)                                             \
    X(ProfondeurSeeCaptures, TEntier, 8, 3, 14, 1)                                               \
    X(SeeCalmeParPly2, TEntier, -25, -80, -5, 4)                                                 \
    /* Quiescence: the best gain a capture may still bring */                                    \
    X(MargeDelta, TEntier, 200, 50, 500, 20)                                                     \
    /* Null move: from ProfondeurNul, reduced by ReductionNul + depth / DiviseurProfondeurNul    \
       + (eval - beta) / MargeParPlyNul, the last at most PlyMargeNulMax; verified from          \
       ProfondeurVerificationNul */                                                              \
    X(ProfondeurNul, TEntier, 3, 1, 6, 1)                                                        \
    X(ReductionNul, TEntier, 3, 1, 6, 1)                                                         \
    X(DiviseurProfondeurNul, TEntier, 3, 1, 8, 1)                                                \
    X(MargeParPlyNul, TEntier, 200, 50, 500, 20)                                                 \
    X(PlyMargeNulMax, TEntier, 3, 0, 6, 1)                                                       \
    X(ProfondeurVerificationNul, TEntier, 12, 6, 24, 1)                                          \
    /* No table move: one ply less from this depth */                                            \
    X(ProfondeurReductionInterne, TEntier, 4, 2, 10, 1)                                          \
    /* Late-move pruning up to ProfondeurCoupsTardifs: (base + depth^2) quiet moves, half as     \
       many when the evaluation does not improve */                                              \
    X(BaseCoupsTardifs, TEntier, 3, 0, 10, 1)                                                    \
    X(ProfondeurCoupsTardifs, TEntier, 8, 3, 14, 1)                                              \
    /* History pruning below this reduced depth, under ElaguageHistoire per ply */               \
    X(ProfondeurElaguageHistoire, TEntier, 4, 1, 8, 1)                                           \
    X(ElaguageHistoire, TEntier, -4000, -12000, -500, 400)                                       \
    /* Late-move reductions from ProfondeurReductions: ReductionBase + ln(depth) ln(move         \
       number) / ReductionDiviseur, less the history / DiviseurHistoireReduction */              \
    X(ProfondeurReductions, TEntier, 3, 2, 6, 1)                                                 \
    X(ReductionBase, TCentiemes, 75, 0, 200, 8)                                                  \
    X(ReductionDiviseur, TCentiemes, 225, 100, 450, 12)                                          \
    X(DiviseurHistoireReduction, TEntier, 8192, 2048, 24576, 512)                                \
    /* ... one ply more off a node outside the line, a cut node, a node whose evaluation         \
       does not improve; one ply less for a move that checks and for a capture */                \
    X(ReductionHorsLigne, TEntier, 1, 0, 3, 1)                                                   \
    X(ReductionCoupure, TEntier, 1, 0, 3, 1)                                                     \
    X(ReductionSansProgres, TEntier, 1, 0, 3, 1)                                                 \
    X(ReductionEchec, TEntier, 1, 0, 3, 1)                                                       \
    X(ReductionPrise, TEntier, 1, 0, 3, 1)                                                       \
    /* Checks extend below this times the root depth */                                          \
    X(PlyExtensionParProfondeur, TEntier, 2, 1, 4, 1)                                            \
    /* Singular extensions from ProfondeurSinguliere, of a table move at most PlyTableSinguliere \
       shallower: the other moves at half depth under the table's score less MargeSinguliere     \
       per ply extend it one ply, two when they stay MargeDouble lower still (at most            \
       DoublesMax on a line); a table score at beta with the others reaching it: one ply less */ \
    X(ProfondeurSinguliere, TEntier, 8, 4, 14, 1)                                                \
    X(PlyTableSinguliere, TEntier, 3, 1, 6, 1)                                                   \
    X(MargeSinguliere, TEntier, 2, 1, 8, 1)                                                      \
    X(MargeDouble, TEntier, 20, 0, 80, 4)                                                        \
    X(DoublesMax, TEntier, 6, 0, 16, 1)                                                          \
    /* Captures ordered by victim times FacteurVictime, less the attacker / DiviseurAttaquant */ \
    X(FacteurVictime, TEntier, 16, 4, 64, 2)                                                     \
    X(DiviseurAttaquant, TEntier, 16, 1, 64, 2)                                                  \
    /* Histories: saturated at HistoireMax; a cut at depth d gives BonusParPly2 d^2 +            \
       BonusParPly d, at most BonusMax */                                                        \
    X(HistoireMax, TEntier, 16384, 4096, 32000, 1024)                                            \
    X(BonusParPly2, TEntier, 16, 0, 64, 2)                                                       \
    X(BonusParPly, TEntier, 32, 0, 128, 4)                                                       \
    X(BonusMax, TEntier, 1200, 200, 4000, 100)                                                   \
    /* The clock: what is left is the clock less the margin, at least the clock /                \
       DiviseurReserve; a clock without movestogo lasts CoupsAttendus moves, movestogo counts    \
       CoupsRestantsMax at most; the optimum adds IncrementNum / IncrementDen of the             \
       increment */                                                                              \
    X(DiviseurReserve, TLong, 4, 2, 10, 1)                                                       \
    X(CoupsAttendus, TEntier, 30, 10, 60, 2)                                                     \
    X(CoupsRestantsMax, TEntier, 50, 10, 100, 3)                                                 \
    X(IncrementNum, TLong, 3, 0, 8, 1)                                                           \
    X(IncrementDen, TLong, 4, 1, 8, 1)                                                           \
    /* The hard bound: FacteurDur times the optimum, at most PlafondNum / PlafondDen of what     \
       is left (PlafondDernierNum / PlafondDen before the time control) */                       \
    X(FacteurDur, TLong, 4, 1, 10, 1)                                                            \
    X(PlafondNum, TLong, 2, 1, 5, 1)                                                             \
    X(PlafondDernierNum, TLong, 4, 1, 5, 1)                                                      \
    X(PlafondDen, TLong, 5, 2, 10, 1)                                                            \
    /* The soft bound: DouxNum / DouxDen of the optimum, stretched after each iteration by       \
       DouxBase + DouxParInstabilite * instability, and by DouxChute when the score fell by      \
       more than ChuteScore from ProfondeurChute on; the instability is divided by               \
       InstabiliteDiviseur at each iteration */                                                  \
    X(DouxNum, TLong, 3, 1, 8, 1)                                                                \
    X(DouxDen, TLong, 5, 2, 10, 1)                                                               \
    X(DouxBase, TCentiemes, 75, 20, 200, 5)                                                      \
    X(DouxParInstabilite, TCentiemes, 60, 0, 200, 5)                                             \
    X(DouxChute, TCentiemes, 130, 100, 300, 5)                                                   \
    X(ChuteScore, TEntier, 20, 5, 80, 3)                                                         \
    X(ProfondeurChute, TEntier, 6, 2, 14, 1)                                                     \
    X(InstabiliteDiviseur, TCentiemes, 200, 110, 400, 10)

// The search's tuned numbers, read through an instance (c.P.MargeRasoir). The
// release build holds them as constants: an empty struct, every read a
// literal. A tuning build (SKARVOLIN_REGLAGE) holds them as members, set by
// the full mode's options.
struct TParametres {
#ifdef SKARVOLIN_REGLAGE
#define SKARVOLIN_MEMBRE(nom, genre, defaut, min, max, pas) genre::T nom = genre::De(defaut);
#else
#define SKARVOLIN_MEMBRE(nom, genre, defaut, min, max, pas) \
    static constexpr genre::T nom = genre::De(defaut);
#endif
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_MEMBRE)
#undef SKARVOLIN_MEMBRE
};

// Each row's number in the table.
enum TNumeroParametre : int32_t {
#define SKARVOLIN_NUMERO(nom, genre, defaut, min, max, pas) Numero##nom,
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_NUMERO)
#undef SKARVOLIN_NUMERO
};

// The table as data: what an option, a tuner's list and the tests read.
struct TDescriptionParametre {
    const char* Nom;
    int64_t Defaut, Min, Max, Pas;  // in hundredths for a factor
    bool Centiemes;
};
inline constexpr TDescriptionParametre DescriptionsParametres[] = {
#define SKARVOLIN_DESCRIPTION(nom, genre, defaut, min, max, pas) \
    {#nom, defaut, min, max, pas, genre::Centiemes},
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_DESCRIPTION)
#undef SKARVOLIN_DESCRIPTION
};
inline constexpr int32_t NbParametres =
    static_cast<int32_t>(sizeof(DescriptionsParametres) / sizeof(DescriptionsParametres[0]));

// Parameter k's value as the table writes it (hundredths for a factor).
inline int64_t LireParametre(const TParametres& p, int32_t k) {
    int32_t i = 0;
#define SKARVOLIN_LIRE(nom, genre, defaut, min, max, pas)                                 \
    if (i++ == k) {                                                                       \
        if constexpr (genre::Centiemes) return static_cast<int64_t>(p.nom * 100.0 + 0.5); \
        return static_cast<int64_t>(p.nom);                                               \
    }
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_LIRE)
#undef SKARVOLIN_LIRE
    return 0;
}

#ifdef SKARVOLIN_REGLAGE
// Parameter k set to n (hundredths for a factor), within its bounds.
inline void FixerParametre(TParametres& p, int32_t k, int64_t n) {
    int32_t i = 0;
#define SKARVOLIN_FIXER(nom, genre, defaut, min, max, pas)   \
    if (i++ == k) {                                          \
        p.nom = genre::De(std::clamp<int64_t>(n, min, max)); \
        return;                                              \
    }
    SKARVOLIN_PARAMETRES_MODERNES(SKARVOLIN_FIXER)
#undef SKARVOLIN_FIXER
}
#endif

// Late-move pruning: quiet moves tried at depth d before the rest are skipped.
inline int32_t SeuilCoupsTardifs(const TParametres& p, int32_t profondeur, bool progres) {
    return (p.BaseCoupsTardifs + profondeur * profondeur) / (progres ? 1 : 2);
}

// ---- The table --------------------------------------------------------------

// Replacement in a bucket: the entry of least depth - PoidsAnciennete x its
// age (in searches) goes first; the position's own entry of this search keeps
// a deeper bound against a result more than MargeProfondeurTable plies shallower.
// The table stores without the thread's numbers: constants in every build.
inline constexpr int32_t PoidsAnciennete = 8;
inline constexpr int32_t MargeProfondeurTable = 3;

// ---- Threads ----------------------------------------------------------------

// Lazy SMP: helper k (1..) leaves out the depths d with (d + PhaseSaut[i]) /
// TailleSaut[i] odd, i = (k - 1) mod NbSauts: the 21st helper skips as the first.
constexpr int32_t TailleSaut[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int32_t PhaseSaut[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr int32_t NbSauts = static_cast<int32_t>(sizeof(TailleSaut) / sizeof(TailleSaut[0]));
static_assert(sizeof(PhaseSaut) == sizeof(TailleSaut), "one phase per block size");

}  // namespace moderne
