/*
 * Turns a request's clock into a soft and a hard time bound, then rescales the soft one from move
 * instability and score drops. Nothing is kept between calls: the caller carries the budget and
 * the previous instability.
 */
#include "search/modern/temps.h"

#include <algorithm>

#include "search/modern/parametres.h"

using namespace moderne;

TBudgetModerne BudgetModerne(const TDemande& d, const TParametres& p) {
    TBudgetModerne b{-1, -1};
    if (HorlogeDonnee(d)) {
        // What is left once the margin is kept back; a clock below the margin
        // still leaves a quarter of itself.
        const int64_t t = std::max<int64_t>(d.Go.Temps[d.Trait], 0);
        const int64_t reste = std::max<int64_t>({t - d.Marge, t / p.DiviseurReserve, 1});
        const int64_t inc = std::max<int64_t>(d.Go.Increment[d.Trait], 0);
        // Without a positive count of moves to go, an assumed number of moves shares the time.
        const int64_t parts = d.Go.CoupsRestants > 0
                                  ? std::min(d.Go.CoupsRestants, p.CoupsRestantsMax)
                                  : p.CoupsAttendus;
        const int64_t optimum = reste / parts + inc * p.IncrementNum / p.IncrementDen;
        const int64_t plafond = d.Go.CoupsRestants == 1 ? reste * p.PlafondDernierNum / p.PlafondDen
                                                        : reste * p.PlafondNum / p.PlafondDen;
        b.Dur = std::clamp<int64_t>(optimum * p.FacteurDur, 1, plafond);
        b.Doux = std::clamp<int64_t>(optimum * p.DouxNum / p.DouxDen, 1, b.Dur);
    }
    if (d.Go.TempsFixe >= 0) {
        const int64_t fixe = std::max<int64_t>(d.Go.TempsFixe - d.Marge, 1);
        // A Dur of -1 means no clock bound, which a plain min would keep; otherwise the tighter
        // one holds.
        b.Dur = b.Dur < 0 ? fixe : std::min(b.Dur, fixe);
        b.Doux = b.Dur;
    }
    return b;
}

// With a divisor of 2, changes in a row from 0 give 1, 1.5, 1.75, staying below 2.
double Instabilite(const TParametres& p, double avant, bool change) {
    return avant / p.InstabiliteDiviseur + (change ? 1.0 : 0.0);
}

int64_t BorneDouce(const TParametres& p, const TBudgetModerne& b, double instabilite,
                   int32_t profondeur, int32_t score, int32_t scorePrecedent) {
    double facteur = p.DouxBase + p.DouxParInstabilite * instabilite;
    if (profondeur >= p.ProfondeurChute && score < scorePrecedent - p.ChuteScore)
        facteur *= p.DouxChute;
    // With no bounds Dur is -1, so the result stays negative.
    return std::min<int64_t>(static_cast<int64_t>(b.Doux * facteur), b.Dur);
}
