// Every tuned number of the modern search, named, in one place: margins,
// depths, factors of the reductions, the histories and the clock. A tuner
// reaches them here; nothing else in search/modern/ holds a tuned literal.
#pragma once

#include <cstdint>

namespace moderne {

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

// ---- Named factors of the search (depths, reductions, ordering) --------------

inline constexpr int32_t ProfondeurRasoir = 3;  // razoring up to this depth
// Null move: tried from this depth; reduced by ReductionNul + depth /
// DiviseurProfondeurNul + (eval - beta) / MargeParPlyNul, the last at most PlyMargeNulMax.
inline constexpr int32_t ProfondeurNul = 3;
inline constexpr int32_t ReductionNul = 3;
inline constexpr int32_t DiviseurProfondeurNul = 3;
inline constexpr int32_t MargeParPlyNul = 200;
inline constexpr int32_t PlyMargeNulMax = 3;
inline constexpr int32_t ProfondeurReductionInterne = 4;  // no table move: one ply less from here
inline constexpr int32_t ProfondeurCoupsTardifs = 8;      // late-move pruning up to this depth
inline constexpr int32_t ProfondeurSeeCaptures = 8;       // losing captures pruned up to here
// History pruning below this reduced depth.
inline constexpr int32_t ProfondeurElaguageHistoire = 4;
inline constexpr int32_t ProfondeurReductions = 3;       // late-move reductions from this depth
inline constexpr int32_t PlyExtensionParProfondeur = 2;  // checks extend below this * root depth
// Late-move reductions: ReductionBase + ln(depth) ln(move number) / ReductionDiviseur.
inline constexpr double ReductionBase = 0.75;
inline constexpr double ReductionDiviseur = 2.25;
inline constexpr double ReductionMax = 40.0;
inline constexpr int32_t DiviseurElargissement = 2;  // a failed window grows by delta / this
// Captures: by victim times FacteurVictime, less the attacker / DiviseurAttaquant.
inline constexpr int32_t FacteurVictime = 16;
inline constexpr int32_t DiviseurAttaquant = 16;
inline constexpr int32_t NoteSousPromotion = NoteMauvaisePrise - 1000;  // after every quiet move
// History bonus of a cut at depth d: BonusParPly2 d^2 + BonusParPly d, at most BonusMax.
inline constexpr int32_t BonusParPly2 = 16;
inline constexpr int32_t BonusParPly = 32;
inline constexpr int32_t BonusMax = 1200;

// ---- The clock --------------------------------------------------------------

// What is left is the clock less the margin, at least the clock / DiviseurReserve.
inline constexpr int64_t DiviseurReserve = 4;
inline constexpr int32_t CoupsRestantsMax = 50;  // movestogo counts this many at most
// The optimum: the share of what is left, plus IncrementNum / IncrementDen of the increment.
inline constexpr int64_t IncrementNum = 3;
inline constexpr int64_t IncrementDen = 4;
// The hard bound: FacteurDur times the optimum, at most PlafondNum / PlafondDen
// of what is left (PlafondDernierNum / PlafondDen before the time control).
inline constexpr int64_t FacteurDur = 4;
inline constexpr int64_t PlafondNum = 2;
inline constexpr int64_t PlafondDernierNum = 4;
inline constexpr int64_t PlafondDen = 5;
// The soft bound: DouxNum / DouxDen of the optimum, stretched after each
// iteration by DouxBase + DouxParInstabilite * instability, and by DouxChute
// when the score fell by more than ChuteScore from ProfondeurChute on.
inline constexpr int64_t DouxNum = 3;
inline constexpr int64_t DouxDen = 5;
inline constexpr double DouxBase = 0.75;
inline constexpr double DouxParInstabilite = 0.6;
inline constexpr double DouxChute = 1.3;
inline constexpr int32_t ChuteScore = 20;
inline constexpr int32_t ProfondeurChute = 6;
inline constexpr double InstabiliteDiviseur = 2;  // the instability halves at each iteration

// ---- Threads ----------------------------------------------------------------

// Lazy SMP: helper k (1..) leaves out the depths d with (d + PhaseSaut[i]) /
// TailleSaut[i] odd, i = (k - 1) mod 20.
constexpr int32_t TailleSaut[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int32_t PhaseSaut[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace moderne
