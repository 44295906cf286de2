#include "search/chances.h"

#include <cmath>

#include "position/bitboards.h"
#include "search/scores.h"

namespace {

// win = logistic((s - a) / b), loss = logistic((-s - a) / b), draw the rest, with
// a and b cubic in x = material / 78 (coefficients of 1, x, x^2, x^3). Fitted by
// maximum likelihood to 60,000 self-play games of the modern search with the
// network: python3 tools/tuning/wdl.py remakes them (tools/tuning/wdl.md has the
// command, the data and the fit). a runs from 316 (no material) down to 87 (all
// of it); b from 29 to 110.
inline constexpr double A[4] = {316.14, -745.47, 920.63, -404.19};
inline constexpr double B[4] = {29.46, 211.59, -239.59, 108.45};
inline constexpr double MaterielDepart = 78.0;

double Logistique(double z) {
    return 1.0 / (1.0 + std::exp(-z));
}

}  // namespace

int32_t MaterielChances(const TPosition& pos) {
    const TBitboards& b = pos.Bitboards[pos.Ply];
    return Compte(b.Types[Pion]) + 3 * Compte(b.Types[Cavalier] | b.Types[Fou]) +
           5 * Compte(b.Types[Tour]) + 9 * Compte(b.Types[Dame]);
}

TChances ChancesDuScore(int32_t score, int32_t materiel) {
    if (EstMat(score)) return score > 0 ? TChances{1000, 0, 0} : TChances{0, 0, 1000};
    const double x = std::fmin(materiel, MaterielDepart) / MaterielDepart;
    const double a = A[0] + (A[1] + (A[2] + A[3] * x) * x) * x;
    const double b = B[0] + (B[1] + (B[2] + B[3] * x) * x) * x;
    const double s = score;
    const int32_t gain = static_cast<int32_t>(std::lround(1000.0 * Logistique((s - a) / b)));
    const int32_t perte = static_cast<int32_t>(std::lround(1000.0 * Logistique((-s - a) / b)));
    // The two roundings may overshoot by one: the draw is what is left, never below 0.
    const int32_t nulle = gain + perte > 1000 ? 0 : 1000 - gain - perte;
    return TChances{gain, nulle, 1000 - gain - nulle};
}
