// skarvolin-accordeur: fits the weights of the tapered evaluation to game results
// (Texel's method). Each position of DATA ("FEN;result", the result for white:
// 1, 0.5 or 0, as skarvolin-parties writes them) is traced once into the
// coefficients of every weight; the model's score is then the weights times the
// coefficients, blended by the phase and scaled as the evaluation does, so no
// position is evaluated again. The error is the mean square distance between the
// results and a logistic of the score, 1 / (1 + 10^(-K score / 400)). K is
// fitted first, to the hand-set starting weights (poids_depart.h); then every
// weight moves by Adam on the full-batch gradient, pulled back to its starting
// value by --l2. Every tenth game is held out: only measured, it picks the epoch
// whose weights are kept.
//
// skarvolin-accordeur DATA [OUTPUT] [--epochs N] [--rate R] [--threads N] [--pawn V]
//                     [--l2 L] [--k K]
//
// --pawn scales the tuned weights so that a pawn is worth V (its material and
// mean piece square), and K the other way: the predictions are the same, and the
// search's margins keep their meaning. OUTPUT receives the whole table of
// weights, rounded (src/eval/modern/poids.h). It also prints the error of
// the evaluation as built, in integers: with --epochs 0 and the K printed by the
// tuning run, that measures the tuned table once it is compiled in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "eval/modern/evaluation.h"
#include "poids_depart.h"
#include "position/fen.h"

namespace {

struct TCoef {
    int16_t Indice;
    int16_t Valeur;
};

struct TEchantillon {
    float Resultat;
    int8_t Phase;
    int8_t EchelleBlanc;
    int8_t EchelleNoir;
    uint32_t Debut;      // first coefficient in TDonnees::Coefs
    uint16_t Nombre;     // coefficients
    int32_t Score;       // the built evaluation, white's view
    bool Apprentissage;  // trained on, or held out
};

struct TDonnees {
    std::vector<TEchantillon> Echantillons;
    std::vector<TCoef> Coefs;
    int64_t Parties = 0;
};

struct TReglages {
    int32_t Epoques = 3000;
    double Pas = 1.0;
    int32_t Fils = 8;
    double Pion = 0;  // the pawn's worth the tuned weights are scaled to, 0 for none
    double L2 = 0;    // weight of the squared distance to the starting weights
    double K = 0;     // 0: fitted to the starting weights
};

bool Charger(const char* chemin, TDonnees& d) {
    std::ifstream flux(chemin);
    if (!flux) return false;
    TPosition* pos = CreerPosition();
    TTraceEvaluation t;
    std::string ligne;
    int64_t rejetees = 0;
    // A game's positions come in order: a move number lower than the last one
    // begins the next game.
    int64_t partie = 0;
    int32_t dernierCoup = 0;
    while (std::getline(flux, ligne)) {
        const size_t sep = ligne.rfind(';');
        if (sep == std::string::npos) continue;
        const std::string fen = ligne.substr(0, sep);
        const double r = std::atof(ligne.c_str() + sep + 1);
        if (!ChargerFen(*pos, fen).empty()) {
            ++rejetees;
            continue;
        }
        const int32_t coup = pos->NumeroCoupDepart;
        if (coup < dernierCoup) ++partie;
        dernierCoup = coup;
        TracerEvaluation(*pos, t);
        TEchantillon e{};
        e.Apprentissage = partie % 10 != 0;
        e.Resultat = static_cast<float>(r);
        e.Phase = static_cast<int8_t>(t.Phase);
        e.EchelleBlanc = static_cast<int8_t>(t.EchelleBlanc);
        e.EchelleNoir = static_cast<int8_t>(t.EchelleNoir);
        e.Debut = static_cast<uint32_t>(d.Coefs.size());
        for (int32_t i = 0; i < NbPoids; ++i)
            if (t.Coef[i] != 0)
                d.Coefs.push_back(TCoef{static_cast<int16_t>(i), static_cast<int16_t>(t.Coef[i])});
        e.Nombre = static_cast<uint16_t>(d.Coefs.size() - e.Debut);
        const int32_t v = EvaluerModerne(*pos);
        e.Score = pos->Trait == Blanc ? v : -v;
        d.Echantillons.push_back(e);
    }
    DetruirePosition(pos);
    d.Parties = d.Echantillons.empty() ? 0 : partie + 1;
    if (rejetees != 0)
        std::fprintf(stderr, "%lld lines rejected\n", static_cast<long long>(rejetees));
    return true;
}

double Sigmoide(double k, double score) {
    return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0));
}

// The model's score of one position, white's view; mg and eg handed back.
double Score(const TDonnees& d, const TEchantillon& e, const std::vector<double>& w, double& mg,
             double& eg) {
    mg = 0;
    eg = 0;
    for (uint32_t j = e.Debut; j < e.Debut + e.Nombre; ++j) {
        const TCoef& c = d.Coefs[j];
        mg += w[2 * c.Indice] * c.Valeur;
        eg += w[2 * c.Indice + 1] * c.Valeur;
    }
    const double echelle = (eg > 0 ? e.EchelleBlanc : e.EchelleNoir) / double(EchelleNormale);
    return (mg * e.Phase + eg * echelle * (PhaseTotale - e.Phase)) / PhaseTotale;
}

// Runs f(begin, end, thread) over the samples in slices, one thread each.
template <typename F>
void EnParallele(size_t n, int32_t fils, F f) {
    std::vector<std::thread> t;
    for (int32_t k = 0; k < fils; ++k)
        t.emplace_back([=, &f] { f(n * k / fils, n * (k + 1) / fils, k); });
    for (std::thread& x : t) x.join();
}

// Mean error over the training (or the held-out) samples, of the model or of the
// built evaluation.
double Erreur(const TDonnees& d, const std::vector<double>* w, double k, bool apprentissage,
              int32_t fils) {
    std::vector<double> somme(fils, 0.0);
    std::vector<int64_t> nombre(fils, 0);
    EnParallele(d.Echantillons.size(), fils, [&](size_t a, size_t b, int32_t t) {
        for (size_t i = a; i < b; ++i) {
            if (d.Echantillons[i].Apprentissage != apprentissage) continue;
            const TEchantillon& e = d.Echantillons[i];
            double mg, eg;
            const double s = w != nullptr ? Score(d, e, *w, mg, eg) : e.Score;
            const double ecart = e.Resultat - Sigmoide(k, s);
            somme[t] += ecart * ecart;
            ++nombre[t];
        }
    });
    double s = 0;
    int64_t n = 0;
    for (int32_t t = 0; t < fils; ++t) {
        s += somme[t];
        n += nombre[t];
    }
    return n != 0 ? s / static_cast<double>(n) : 0;
}

// K of the least training error of the weights, by golden-section search.
double AjusterK(const TDonnees& d, const std::vector<double>* w, int32_t fils) {
    double a = 0.2, b = 4.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int32_t i = 0; i < 40; ++i) {
        const double x1 = b - g * (b - a), x2 = a + g * (b - a);
        if (Erreur(d, w, x1, true, fils) < Erreur(d, w, x2, true, fils))
            b = x2;
        else
            a = x1;
    }
    return (a + b) / 2;
}

void Gradient(const TDonnees& d, const std::vector<double>& w, double k, int32_t fils,
              std::vector<double>& g) {
    std::vector<std::vector<double>> parties(fils, std::vector<double>(w.size(), 0.0));
    EnParallele(d.Echantillons.size(), fils, [&](size_t a, size_t b, int32_t t) {
        std::vector<double>& gt = parties[t];
        for (size_t i = a; i < b; ++i) {
            if (!d.Echantillons[i].Apprentissage) continue;
            const TEchantillon& e = d.Echantillons[i];
            double mg, eg;
            const double s = Sigmoide(k, Score(d, e, w, mg, eg));
            // d(error)/d(score); the constant factors are left to the step size.
            const double ds = -(e.Resultat - s) * s * (1 - s);
            const double fmg = ds * e.Phase / PhaseTotale;
            const double feg = ds * (eg > 0 ? e.EchelleBlanc : e.EchelleNoir) /
                               double(EchelleNormale) * (PhaseTotale - e.Phase) / PhaseTotale;
            for (uint32_t j = e.Debut; j < e.Debut + e.Nombre; ++j) {
                const TCoef& c = d.Coefs[j];
                gt[2 * c.Indice] += fmg * c.Valeur;
                gt[2 * c.Indice + 1] += feg * c.Valeur;
            }
        }
    });
    std::fill(g.begin(), g.end(), 0.0);
    for (const std::vector<double>& gt : parties)
        for (size_t i = 0; i < g.size(); ++i) g[i] += gt[i];
}

// A pawn's worth: its material and its mean piece square on ranks 2 to 7, midgame
// and endgame averaged.
double ValeurPion(const std::vector<double>& w) {
    double v = (w[2 * PMateriel] + w[2 * PMateriel + 1]) / 2;
    for (int32_t i = 4; i < 28; ++i)
        v += (w[2 * (PCasesPion + i)] + w[2 * (PCasesPion + i) + 1]) / 2 / 24;
    return v;
}

void Ecrire(std::FILE* f, const std::vector<double>& w, const char* nom, const char* origine) {
    std::fprintf(f,
                 "// The weights of the tapered evaluation, {midgame, endgame} in centipawns, in "
                 "the\n// order of evaluation_termes.h (piece squares: rank 1 first, files a to "
                 "d).\n%s\n#pragma once\n\n#include \"eval/modern/termes.h\"\n\n"
                 "// clang-format off\ninline constexpr TPoids %s[NbPoids] = {\n",
                 origine, nom);
    for (const TSectionPoids& s : SectionsPoids) {
        std::fprintf(f, "    // %s\n", s.Nom);
        for (int32_t i = 0; i < s.Nombre; i += s.Largeur) {
            std::fprintf(f, "   ");
            for (int32_t j = i; j < std::min(i + s.Largeur, s.Nombre); ++j) {
                const int32_t n = s.Debut + j;
                std::fprintf(f, " {%ld, %ld},", std::lround(w[2 * n]), std::lround(w[2 * n + 1]));
            }
            std::fprintf(f, "\n");
        }
    }
    std::fprintf(f, "};\n// clang-format on\n");
}

int Usage(const char* message) {
    std::fprintf(stderr,
                 "skarvolin-accordeur: %s\nusage: skarvolin-accordeur DATA [OUTPUT] [--epochs N] "
                 "[--rate R] [--threads N] [--pawn V] [--l2 L] [--k K]\n",
                 message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("DATA is needed");
    const char* sortie = nullptr;
    TReglages r;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) {
            sortie = argv[i];
            continue;
        }
        if (i + 1 >= argc) return Usage("an option without its value");
        const double v = std::atof(argv[++i]);
        if (std::strcmp(argv[i - 1], "--epochs") == 0 && v >= 0)
            r.Epoques = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i - 1], "--rate") == 0 && v > 0)
            r.Pas = v;
        else if (std::strcmp(argv[i - 1], "--threads") == 0 && v >= 1 && v <= 64)
            r.Fils = static_cast<int32_t>(v);
        else if (std::strcmp(argv[i - 1], "--pawn") == 0 && v > 0)
            r.Pion = v;
        else if (std::strcmp(argv[i - 1], "--l2") == 0 && v >= 0)
            r.L2 = v;
        else if (std::strcmp(argv[i - 1], "--k") == 0 && v > 0)
            r.K = v;
        else
            return Usage("unknown option or value out of range");
    }
    TDonnees d;
    if (!Charger(argv[1], d)) return Usage("DATA cannot be read");
    std::printf("%lld games, %zu positions, %zu coefficients\n", static_cast<long long>(d.Parties),
                d.Echantillons.size(), d.Coefs.size());
    if (d.Echantillons.size() < 10) return Usage("too few positions");

    std::vector<double> w(2 * NbPoids);
    for (int32_t i = 0; i < NbPoids; ++i) {
        w[2 * i] = PoidsDepart[i].Mg;
        w[2 * i + 1] = PoidsDepart[i].Eg;
    }
    double k = r.K > 0 ? r.K : AjusterK(d, &w, r.Fils);
    std::printf("K %.4f%s\n", k, r.K > 0 ? " (given)" : " (fitted to the starting weights)");
    std::printf("starting weights: error %.6f (training), %.6f (held out)\n",
                Erreur(d, &w, k, true, r.Fils), Erreur(d, &w, k, false, r.Fils));
    std::printf("built evaluation: error %.6f (training), %.6f (held out)\n",
                Erreur(d, nullptr, k, true, r.Fils), Erreur(d, nullptr, k, false, r.Fils));

    if (r.Epoques > 0) {
        // Adam, full batch.
        const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
        std::vector<double> g(w.size()), m1(w.size(), 0.0), m2(w.size(), 0.0);
        const std::vector<double> depart = w;
        std::vector<double> meilleurs = w;
        int64_t nApprentissage = 0;
        for (const TEchantillon& e : d.Echantillons) nApprentissage += e.Apprentissage;
        const double facteur = 2 * k * std::log(10.0) / 400 / static_cast<double>(nApprentissage);
        double meilleure = Erreur(d, &w, k, false, r.Fils);
        int32_t epoqueMeilleure = 0;
        for (int32_t epoque = 1; epoque <= r.Epoques; ++epoque) {
            Gradient(d, w, k, r.Fils, g);
            // The mean error's gradient, and the pull back to the starting weights.
            for (size_t i = 0; i < w.size(); ++i)
                g[i] = g[i] * facteur + 2 * r.L2 * (w[i] - depart[i]);
            for (size_t i = 0; i < w.size(); ++i) {
                m1[i] = b1 * m1[i] + (1 - b1) * g[i];
                m2[i] = b2 * m2[i] + (1 - b2) * g[i] * g[i];
                const double mh = m1[i] / (1 - std::pow(b1, epoque));
                const double vh = m2[i] / (1 - std::pow(b2, epoque));
                w[i] -= r.Pas * mh / (std::sqrt(vh) + eps);
            }
            if (epoque % 50 == 0 || epoque == r.Epoques) {
                const double tenue = Erreur(d, &w, k, false, r.Fils);
                if (tenue < meilleure) {
                    meilleure = tenue;
                    meilleurs = w;
                    epoqueMeilleure = epoque;
                }
                if (epoque % 100 == 0 || epoque == r.Epoques)
                    std::printf("epoch %d: error %.6f (training), %.6f (held out)\n", epoque,
                                Erreur(d, &w, k, true, r.Fils), tenue);
                std::fflush(stdout);
            }
        }
        // The weights of the least held-out error are kept.
        w = meilleurs;
        std::printf("kept epoch %d: error %.6f (training), %.6f (held out)\n", epoqueMeilleure,
                    Erreur(d, &w, k, true, r.Fils), meilleure);
    }
    if (r.Pion > 0) {
        // Only K times the score predicts a result: the weights can be scaled to a
        // pawn of the given worth, K the other way, and the error stays the same.
        const double f = r.Pion / ValeurPion(w);
        for (double& x : w) x *= f;
        k /= f;
        std::printf("scaled by %.4f to a pawn of %.0f: K %.4f\n", f, r.Pion, k);
    }
    for (double& x : w) x = std::round(x);
    std::printf("rounded: error %.6f (training), %.6f (held out) at K %.4f\n",
                Erreur(d, &w, k, true, r.Fils), Erreur(d, &w, k, false, r.Fils), k);
    if (sortie != nullptr) {
        std::FILE* f = std::fopen(sortie, "w");
        if (f == nullptr) return Usage("OUTPUT cannot be written");
        char origine[300];
        std::snprintf(origine, sizeof origine,
                      "// skarvolin-accordeur printed it from %lld games of self-play (%zu "
                      "positions):\n// %d epochs at rate %g, l2 %g, K %.4f.",
                      static_cast<long long>(d.Parties), d.Echantillons.size(), r.Epoques, r.Pas,
                      r.L2, k);
        Ecrire(f, w, "Poids", origine);
        std::fclose(f);
    }
    return 0;
}
