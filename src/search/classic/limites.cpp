/*
 * Turns clocks and "go" parameters into the limits of one search, and decides between iterations
 * whether the time left allows another. Clocks are first reordered as own and opponent's, so one
 * formula serves both colours. The game path clamps its budget, while the "test" path keeps a
 * possibly negative one, which IterationTropLongue must read back with the matching mode.
 */
#include "search/classic/limites.h"

#include <algorithm>

namespace {

inline constexpr int32_t PartsHorlogeMax = 50;  // movestogo beyond this counts as this

struct THorlogePartie {
    int64_t Propre;      // T, own time
    int64_t Increment;   // I, own increment
    int64_t Adversaire;  // O, the opponent's time
};

THorlogePartie LitHorloge(const TPendules& h, int32_t trait) {
    if (trait == Noir) return THorlogePartie{h.TempsNoir, h.IncrementNoir, h.TempsBlanc};
    return THorlogePartie{h.TempsBlanc, h.IncrementBlanc, h.TempsNoir};
}

// The plain budget, in 64 bits: a tenth of the own time plus the increment, half
// of any lead on the opponent's clock, less 300 ms.
int64_t BudgetBrut(const THorlogePartie& h) {
    // With 60000 ms against 50000 and a 1000 increment: 6000 + 1000 + 5000 - 300 = 11700. With 400
    // ms each and no increment it is -260.
    int64_t b = h.Propre / 10 + h.Increment;
    if (h.Propre > h.Adversaire) b += (h.Propre - h.Adversaire) / 2;
    return b - 300;
}

TLimites LimitesDe(TModeTemps mode, uint32_t tempsAlloue) {
    TLimites l{};
    l.Mode = mode;
    l.TempsAlloue = tempsAlloue;
    return l;
}

int32_t Borne32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

uint32_t BorneBudget(int64_t v) {
    // Stops one short of UINT32_MAX, the value LimitesSansChrono stores for no budget.
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX - 1));
}

}  // namespace

int64_t CalculeTempsAlloue(const TPendules& pendules, int32_t trait) {
    const THorlogePartie h = LitHorloge(pendules, trait);
    return std::max<int64_t>(std::min<int64_t>(BudgetBrut(h), h.Propre / 2), 0);
}

int32_t CalculeTempsAlloueSimple(const TPendules& pendules, int32_t trait) {
    // The plain formula worked out in 64 bits, given back as its 32-bit image.
    return static_cast<int32_t>(BudgetBrut(LitHorloge(pendules, trait)));
}

TLimites LimitesPartie(const TPendules& pendules, int32_t trait) {
    return LimitesDe(TModeTemps::Partie,
                     static_cast<uint32_t>(CalculeTempsAlloue(pendules, trait)));
}

TLimites LimitesEssai(const TPendules& pendules, int32_t trait) {
    // A negative budget wraps here to a huge unsigned value; the signed 32-bit remainder in
    // IterationTropLongue makes it negative again.
    return LimitesDe(TModeTemps::Essai,
                     static_cast<uint32_t>(CalculeTempsAlloueSimple(pendules, trait)));
}

TLimites LimitesSansChrono() {
    return LimitesDe(TModeTemps::SansChrono, UINT32_MAX);
}

bool GereLeTemps(const TParametresGo& p) {
    const bool fixe = p.TempsFixe >= 0 || p.Profondeur > 0 || p.Noeuds > 0 || p.Mat > 0 || p.Infini;
    return (p.TempsDonne[Blanc] || p.TempsDonne[Noir]) && !fixe;
}

TLimites LimitesGo(const TParametresGo& p, int32_t trait, int32_t margeCoup) {
    TLimites l = LimitesSansChrono();
    // Swaps the sides, which relies on Blanc and Noir being 1 and 2 in some order.
    const int32_t adverse = 3 - trait;
    // A game's clock, when nothing else bounds the search.
    if (GereLeTemps(p)) {
        const int64_t t = std::max<int64_t>(p.Temps[trait], 0);
        const int64_t inc = std::max<int64_t>(p.Increment[trait], 0);
        // An opponent's clock that was not given counts as equal to ours, so no lead is added.
        const int64_t o = p.TempsDonne[adverse] ? std::max<int64_t>(p.Temps[adverse], 0) : t;
        const int64_t oInc = std::max<int64_t>(p.Increment[adverse], 0);
        const TPendules pendules =
            trait == Blanc ? TPendules{Borne32(t), Borne32(o), Borne32(inc), Borne32(oInc)}
                           : TPendules{Borne32(o), Borne32(t), Borne32(oInc), Borne32(inc)};
        int64_t budget = 0;
        if (p.CoupsRestants > 0) {
            // The extra share keeps time back even for the last move: with 60000 ms and one move
            // to go, the share is 30000, not the whole clock.
            budget = t / (std::min(p.CoupsRestants, PartsHorlogeMax) + 1) + inc;
        } else {
            budget = CalculeTempsAlloue(pendules, trait);
        }
        l.Mode = TModeTemps::Partie;
        l.TempsAlloue = BorneBudget(std::clamp<int64_t>(budget - margeCoup, 0, t / 2));
    }
    // A fixed time: the budget alone ends the search.
    if (p.TempsFixe >= 0 && !p.Infini) {
        l.Mode = TModeTemps::TempsFixe;
        l.TempsAlloue = BorneBudget(p.TempsFixe - margeCoup);
    }
    // Depth, nodes, mate and root moves.
    l.Profondeur = p.Profondeur;
    if (p.Mat > 0) {
        // Mate in 3 gives 7 plies; from mate in 50 on, the cap of 100 applies.
        const int32_t plies = std::min(2 * p.Mat + 1, 100);
        l.Profondeur = l.Profondeur > 0 ? std::min(l.Profondeur, plies) : plies;
    }
    l.Noeuds = p.Noeuds;
    l.Ponder = p.Ponder;
    l.NbCoupsRacine = p.NbCoupsRacine;
    for (int32_t k = 1; k <= p.NbCoupsRacine; ++k) l.CoupsRacine[k] = p.CoupsRacine[k];
    return l;
}

bool IterationTropLongue(TModeTemps mode, uint32_t maintenant, uint32_t debutIteration,
                         uint32_t topChrono, uint32_t tempsAlloue) {
    // Unsigned differences stay right when the tick counter wraps past zero between the two
    // readings.
    const uint32_t duree = maintenant - debutIteration;
    const uint32_t consomme = maintenant - topChrono;
    if (mode == TModeTemps::Essai) {
        const auto reste = static_cast<int32_t>(tempsAlloue - consomme);
        return 7 * static_cast<int64_t>(static_cast<int32_t>(duree)) > reste;
    }
    // Widened before subtracting, so an overspent budget gives a negative remainder and ends the
    // search. With 8000 ms allotted and 1100 used, 6900 remain: a 1000 ms iteration is the last,
    // since 7000 > 6900.
    const int64_t reste = static_cast<int64_t>(tempsAlloue) - static_cast<int64_t>(consomme);
    return 7 * static_cast<int64_t>(duree) > reste;
}
