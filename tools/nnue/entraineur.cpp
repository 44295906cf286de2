// skarvolin-entraineur: trains the network evaluation on the records of
// skarvolin-parties --bin 1 and writes it in the engine's format.
//
// skarvolin-entraineur OUTPUT.nnue DATA.bin[:N] [DATA.bin...] [--epochs N] [--threads N]
//     [--batch N] [--lr X] [--lambda X] [--scale X] [--seed S] [--holdout K]
//     [--checkpoint FILE] [--max N] [--mirror 0|1] [--hidden H] [--king-buckets K]
//     [--king-mirror 0|1] [--init NETWORK.nnue]
//
// A DATA of the form FILE:N reads only the first N records of FILE (those its
// manifest counts, while a run may still be appending to it:
// tools/nnue/donnees.py train).
//
// The network: 768 inputs per side and king bucket (colour from that side's
// view, type, square mirrored for black), a hidden layer of H (256 unless
// given: 512, 768, 1024) shared by both sides, the squared clipped ReLU, and an
// output on the two halves (the side to move's first), one of eight chosen by
// the number of men on the board. --king-buckets K (1 unless given: 2, 4, 8;
// the maps of CarteRoiNnue, format_nnue.h) gives each side's inputs by the
// square of its own king, and --king-mirror 1 turns the board round (a for h)
// for a side whose king is on files e to h. The network of 256 with one king
// bucket and no mirror is written in the second format, any other in the
// third. --init starts a run (not one taken up from its checkpoint) from the
// weights of a network file of any format instead of random ones: each king
// bucket gets the file's (its one bucket, or the same bucket of a file with as
// many), and hidden neurons beyond the file's keep their random inputs with no
// weight on the output, so the network starts as the file's.
// The loss is the squared error of sigmoid(cp / scale) against
// lambda * sigmoid(score / scale) + (1 - lambda) * result, cp the output in
// centipawns as the engine reads it (NnueEchelle a unit). The default scale,
// 170, is where the logistic of the search's scores meets the results of the
// modern search's games (tools/tuning/wdl.md: +150 scores 0.70, +300 0.86). Adam, mini-batches split over the threads; the
// games whose number is a multiple of K are held out. Unless --mirror 0, half
// the training positions of each epoch (changing from one epoch to the next)
// are seen with the board's files turned round, a for h, which the rules make
// the same position but for castling (the king's maps are the same on both
// halves, so the buckets agree; with the king's mirror the turned board has
// the same inputs, and nothing is turned). After each epoch the
// float weights and Adam's moments go to the checkpoint (OUTPUT.ckpt unless
// given), which a later run with the same checkpoint picks up; the network is
// exported after every epoch too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eval/nnue/format_nnue.h"
#include "eval/nnue/reseau_nnue.h"
#include "nnue/donnees.h"

namespace {

constexpr int32_t S = NnueSeaux;  // 8

struct TReglages {
    std::string Sortie, Point, Depart;
    std::vector<std::string> Donnees;
    int32_t Epoques = 20;
    int32_t Fils = 6;
    int32_t Lot = 16384;
    double Pas = 0.001;
    double Lambda = 0.75;
    double Echelle = 170.0;  // the search's centipawns to the logistic's units
    uint64_t Graine = 1;
    int32_t Reserve = 20;
    uint64_t Max = 0;
    bool Miroir = true;  // half the positions of each epoch seen with files turned round
    int32_t Cachees = NnueCacheesAnciennes;
    int32_t SeauxRoi = 1;
    bool MiroirRoi = false;
    uint8_t CarteRoi[64] = {};
    // The layout of the second format, which keeps its checkpoints.
    bool Ancienne() const { return Cachees == NnueCacheesAnciennes && SeauxRoi == 1 && !MiroirRoi; }
};

// The float network and its gradient share one flat layout.
struct TPoids {
    int32_t H = 0;  // hidden neurons of a side
    size_t E = 0;   // inputs of a side: 768 a king bucket
    std::vector<float> V;  // W1[E][H], B1[H], W2[S][2H], B2[S]
    TPoids() = default;
    TPoids(int32_t h, int32_t seauxRoi)
        : H(h), E(static_cast<size_t>(seauxRoi) * NnueEntrees),
          V(E * static_cast<size_t>(h) + static_cast<size_t>(h) + S * (2 * h + 1), 0.0f) {}
    float* W1() { return V.data(); }
    float* B1() { return V.data() + E * H; }
    float* W2(int32_t s) { return B1() + H + s * 2 * H; }
    float* B2() { return B1() + H + S * 2 * H; }
    const float* W1() const { return V.data(); }
    const float* B1() const { return V.data() + E * H; }
    const float* W2(int32_t s) const { return B1() + H + s * 2 * H; }
    const float* B2() const { return B1() + H + S * 2 * H; }
};

constexpr float BorneSortie = 127.0f / NnueQB;  // output weights fit the int16 product v * w

// A position's features: for each side, up to 32 indices.
struct TEntree {
    int16_t F[2][32];
    int32_t N;
    int32_t Seau;  // the output bucket
    float Cible;   // the blend of score and result, side to move's view
};

void Decoder(const TEnregistrementNnue& e, const TReglages& r, TEntree& x) {
    const int32_t trait = e.Trait;
    // Each side's view by its own king.
    int32_t rois[2] = {0, 0};
    int32_t n = 0;
    for (uint64_t o = e.Occupees; o != 0; o &= o - 1, ++n) {
        const int32_t code = (e.Pieces[n / 2] >> (4 * (n % 2))) & 15;
        if (code % 6 == 5) rois[code / 6] = __builtin_ctzll(o);
    }
    const TVueNnue vues[2] = {VueNnue(r.CarteRoi, r.MiroirRoi, 0, rois[0]),
                              VueNnue(r.CarteRoi, r.MiroirRoi, 1, rois[1])};
    n = 0;
    for (uint64_t o = e.Occupees; o != 0; o &= o - 1) {
        const int32_t c = __builtin_ctzll(o);
        const int32_t code = (e.Pieces[n / 2] >> (4 * (n % 2))) & 15;
        const int32_t couleur = code / 6, type = code % 6;
        // Side 0 is the side to move.
        for (int32_t v = 0; v < 2; ++v) {
            const int32_t camp = v == 0 ? trait : 1 - trait;
            x.F[v][n] = static_cast<int16_t>(IndiceNnue(camp, couleur, type, c, vues[camp]));
        }
        ++n;
    }
    x.N = n;
    x.Seau = SeauNnue(n);
    const double res = e.Resultat / 2.0;
    const double resTrait = trait == 0 ? res : 1.0 - res;
    const double s = 1.0 / (1.0 + std::exp(-e.Score / r.Echelle));
    x.Cible = static_cast<float>(r.Lambda * s + (1.0 - r.Lambda) * resTrait);
}

// Forward and, with g not null, backward over one position; answers the loss.
// miroir is 7 to see the board with its files turned round (a for h), 0 as it is.
// ks: the output's units (NnueEchelle centipawns) over the scale of the sigmoid.
double Passe(const TPoids& p, const TEntree& x, TPoids* g, float* a, int32_t miroir, double ks) {
    // a: 2H scratch for the accumulators.
    const int32_t H = p.H;
    for (int32_t v = 0; v < 2; ++v) {
        float* acc = a + v * H;
        std::memcpy(acc, p.B1(), sizeof(float) * H);
        for (int32_t k = 0; k < x.N; ++k) {
            const float* w = p.W1() + static_cast<size_t>(x.F[v][k] ^ miroir) * H;
            for (int32_t j = 0; j < H; ++j) acc[j] += w[j];
        }
    }
    float sortie = p.B2()[x.Seau];
    const float* w2 = p.W2(x.Seau);
    for (int32_t j = 0; j < 2 * H; ++j) {
        const float c = std::clamp(a[j], 0.0f, 1.0f);
        sortie += c * c * w2[j];
    }
    const double pr = 1.0 / (1.0 + std::exp(-ks * static_cast<double>(sortie)));
    const double ecart = pr - x.Cible;
    if (g == nullptr) return ecart * ecart;
    const float d = static_cast<float>(2.0 * ecart * pr * (1.0 - pr) * ks);
    g->B2()[x.Seau] += d;
    float* gw2 = g->W2(x.Seau);
    float* gb1 = g->B1();
    for (int32_t j = 0; j < 2 * H; ++j) {
        const float c = std::clamp(a[j], 0.0f, 1.0f);
        gw2[j] += d * c * c;
        // The accumulator's gradient, kept in a: zero where the clip is flat.
        a[j] = a[j] > 0.0f && a[j] < 1.0f ? d * w2[j] * 2.0f * a[j] : 0.0f;
    }
    for (int32_t v = 0; v < 2; ++v) {
        const float* da = a + v * H;
        for (int32_t j = 0; j < H; ++j) gb1[j] += da[j];
        for (int32_t k = 0; k < x.N; ++k) {
            float* gw = g->W1() + static_cast<size_t>(x.F[v][k] ^ miroir) * H;
            for (int32_t j = 0; j < H; ++j) gw[j] += da[j];
        }
    }
    return ecart * ecart;
}

struct TAdam {
    std::vector<float> M, V;
    int64_t T = 0;
};

void Initialiser(TPoids& p, uint64_t graine) {
    const int32_t H = p.H;
    std::mt19937_64 alea(graine);
    std::normal_distribution<float> n1(0.0f, 1.0f / std::sqrt(32.0f));
    std::normal_distribution<float> n2(0.0f, 1.0f / std::sqrt(static_cast<float>(2 * H)));
    for (size_t i = 0; i < p.E * H; ++i) p.W1()[i] = n1(alea) * 0.5f;
    for (int32_t j = 0; j < H; ++j) p.B1()[j] = 0.1f;
    for (int32_t s = 0; s < S; ++s) {
        for (int32_t j = 0; j < 2 * H; ++j) p.W2(s)[j] = n2(alea);
        p.B2()[s] = 0.0f;
    }
}

// The checkpoint's first word: the layout with the eight output buckets (a
// checkpoint of the one-output layout is not taken up); the second format's
// layout as it was, any other with two words more, the hidden size and the
// king buckets (plus 256 with the king's mirror), which must be the run's.
constexpr uint32_t MarqueReprise = 0x3253504eu;
constexpr uint32_t MarqueRepriseV3 = 0x3353504eu;

uint32_t FormeReprise(const TReglages& r) {
    return static_cast<uint32_t>(r.SeauxRoi) + (r.MiroirRoi ? 256u : 0u);
}

bool Sauver(const std::string& chemin, const TReglages& r, const TPoids& p, const TAdam& a,
            int32_t epoque) {
    const std::string tmp = chemin + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    const uint32_t en[2] = {r.Ancienne() ? MarqueReprise : MarqueRepriseV3,
                            static_cast<uint32_t>(epoque)};
    const uint32_t forme[2] = {static_cast<uint32_t>(r.Cachees), FormeReprise(r)};
    bool ok = std::fwrite(en, sizeof(en), 1, f) == 1 &&
              (r.Ancienne() || std::fwrite(forme, sizeof(forme), 1, f) == 1) &&
              std::fwrite(&a.T, sizeof(a.T), 1, f) == 1 &&
              std::fwrite(p.V.data(), sizeof(float), p.V.size(), f) == p.V.size() &&
              std::fwrite(a.M.data(), sizeof(float), a.M.size(), f) == a.M.size() &&
              std::fwrite(a.V.data(), sizeof(float), a.V.size(), f) == a.V.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), chemin.c_str()) == 0;
}

// p and a are left as they were unless the whole checkpoint reads.
bool Reprendre(const std::string& chemin, const TReglages& r, TPoids& poids, TAdam& adam,
               int32_t& epoque) {
    std::FILE* f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr) return false;
    TPoids p = poids;
    TAdam a = adam;
    uint32_t en[2], forme[2];
    bool ok = std::fread(en, sizeof(en), 1, f) == 1 &&
              en[0] == (r.Ancienne() ? MarqueReprise : MarqueRepriseV3) &&
              (r.Ancienne() ||
               (std::fread(forme, sizeof(forme), 1, f) == 1 &&
                forme[0] == static_cast<uint32_t>(r.Cachees) && forme[1] == FormeReprise(r))) &&
              std::fread(&a.T, sizeof(a.T), 1, f) == 1 &&
              std::fread(p.V.data(), sizeof(float), p.V.size(), f) == p.V.size() &&
              std::fread(a.M.data(), sizeof(float), a.M.size(), f) == a.M.size() &&
              std::fread(a.V.data(), sizeof(float), a.V.size(), f) == a.V.size();
    ok = ok && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!ok) return false;
    epoque = static_cast<int32_t>(en[1]);
    poids = std::move(p);
    adam = std::move(a);
    return true;
}

// The weights of a network file, as the trainer's floats (--init).
const char* PartirDe(const std::string& chemin, TPoids& p) {
    std::unique_ptr<TReseauNnue> q(new TReseauNnue);
    if (!ChargerFichierNnue(chemin.c_str(), *q).empty()) return "--init cannot be read";
    const int32_t H = p.H, hq = q->Cachees;
    const auto seauxRoi = static_cast<int32_t>(p.E / NnueEntrees);
    if (hq > H) return "--init is wider than the network trained";
    if (q->SeauxRoi != 1 && q->SeauxRoi != seauxRoi)
        return "--init has another number of king buckets";
    for (int32_t k = 0; k < seauxRoi; ++k) {
        const int32_t source = q->SeauxRoi == 1 ? 0 : k;
        for (int32_t f = 0; f < NnueEntrees; ++f) {
            float* w = p.W1() + (static_cast<size_t>(k) * NnueEntrees + f) * H;
            const int16_t* wq = q->Ligne(source * NnueEntrees + f);
            for (int32_t j = 0; j < hq; ++j) w[j] = static_cast<float>(wq[j]) / NnueQA;
        }
    }
    for (int32_t j = 0; j < hq; ++j)
        p.B1()[j] = static_cast<float>(q->Biais[static_cast<size_t>(j)]) / NnueQA;
    for (int32_t s = 0; s < S; ++s) {
        float* w2 = p.W2(s);
        const int16_t* rang = q->Rang(s);
        std::fill(w2, w2 + 2 * H, 0.0f);
        for (int32_t j = 0; j < hq; ++j) {
            w2[j] = static_cast<float>(rang[j]) / NnueQB;
            w2[H + j] = static_cast<float>(rang[hq + j]) / NnueQB;
        }
        p.B2()[s] = static_cast<float>(q->BiaisSortie[s]) / (NnueQA * NnueQB);
    }
    return nullptr;
}

int16_t Entier16(float x, float q) {
    return static_cast<int16_t>(std::clamp(std::lround(x * q), -32767L, 32767L));
}

// The engine's format (eval/nnue/format_nnue.h): the second for its layout,
// the third for any other.
bool Exporter(const std::string& chemin, const TReglages& r, const TPoids& p) {
    const int32_t H = p.H;
    std::vector<uint8_t> o;
    auto ajouter = [&](const void* d, size_t n) {
        const auto* b = static_cast<const uint8_t*>(d);
        o.insert(o.end(), b, b + n);
    };
    ajouter(r.Ancienne() ? NnueEnteteV2 : NnueEnteteV3, 8);
    const uint32_t h = static_cast<uint32_t>(H);
    ajouter(&h, sizeof(h));
    if (!r.Ancienne()) {
        const uint32_t forme[2] = {static_cast<uint32_t>(r.SeauxRoi),
                                   r.MiroirRoi ? NnueDrapeauMiroir : 0u};
        ajouter(forme, sizeof(forme));
        ajouter(r.CarteRoi, sizeof(r.CarteRoi));
    }
    for (size_t i = 0; i < p.E * H; ++i) {
        const int16_t v = Entier16(p.W1()[i], NnueQA);
        ajouter(&v, 2);
    }
    for (int32_t j = 0; j < H; ++j) {
        const int16_t v = Entier16(p.B1()[j], NnueQA);
        ajouter(&v, 2);
    }
    for (int32_t s = 0; s < S; ++s) {
        for (int32_t j = 0; j < 2 * H; ++j) {
            const int16_t v = Entier16(p.W2(s)[j], NnueQB);
            ajouter(&v, 2);
        }
    }
    for (int32_t s = 0; s < S; ++s) {
        const int32_t b2 = static_cast<int32_t>(std::lround(p.B2()[s] * NnueQA * NnueQB));
        ajouter(&b2, 4);
    }
    if (o.size() != static_cast<size_t>(r.Ancienne() ? TailleFichierNnueV2
                                                     : TailleFichierNnueV3(H, r.SeauxRoi)))
        return false;
    const std::string tmp = chemin + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(o.data(), 1, o.size(), f) == o.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), chemin.c_str()) == 0;
}

// The exported network, read back as the engine reads it, against the float
// one on the held-out positions: the mean and largest gap in centipawns.
void ComparerExport(const std::string& chemin, const TPoids& p,
                    const std::vector<TEnregistrementNnue>& reserve, const TReglages& r) {
    std::unique_ptr<TReseauNnue> q(new TReseauNnue);
    if (!ChargerFichierNnue(chemin.c_str(), *q).empty()) return;
    const int32_t H = p.H;
    double somme = 0, pire = 0;
    std::vector<float> a(2 * static_cast<size_t>(H));
    for (const TEnregistrementNnue& e : reserve) {
        TBitboards b{};
        int32_t n = 0;
        for (uint64_t o = e.Occupees; o != 0; o &= o - 1, ++n) {
            const int32_t code = (e.Pieces[n / 2] >> (4 * (n % 2))) & 15;
            const uint64_t bit = o & (~o + 1);
            b.Camp[code / 6 == 0 ? Blanc : Noir] |= bit;
            b.Types[code % 6 + 1] |= bit;
        }
        std::unique_ptr<TAccumulateurNnue> acc(new TAccumulateurNnue);
        RafraichirNnue(*q, b, *acc);
        TEntree x;
        Decoder(e, r, x);
        const int32_t entier =
            SortieNnue(*q, *acc, e.Trait == 0 ? Blanc : Noir, x.Seau, TCheminNnue::Scalaire);
        Passe(p, x, nullptr, a.data(), 0, 1.0);
        // The float output again, from the accumulators Passe left in a.
        float sortie = p.B2()[x.Seau];
        for (int32_t j = 0; j < 2 * H; ++j) {
            const float c = std::clamp(a[j], 0.0f, 1.0f);
            sortie += c * c * p.W2(x.Seau)[j];
        }
        const double ecart = std::abs(entier - static_cast<double>(sortie) * NnueEchelle);
        somme += ecart;
        pire = std::max(pire, ecart);
    }
    std::fprintf(stderr, "exported network against the float one: mean gap %.2f cp, largest %.0f cp, "
                 "%zu held-out positions\n", reserve.empty() ? 0.0 : somme / static_cast<double>(reserve.size()),
                 pire, reserve.size());
}

int Usage(const char* m) {
    std::fprintf(stderr,
                 "skarvolin-entraineur: %s\nusage: skarvolin-entraineur OUTPUT.nnue DATA.bin[:N] "
                 "[DATA.bin...] [--epochs N] [--threads N] [--batch N] [--lr X] [--lambda X] "
                 "[--scale X] [--seed S] [--holdout K] [--checkpoint FILE] [--max N] [--mirror 0|1] "
                 "[--hidden H] [--king-buckets K] [--king-mirror 0|1] [--init NETWORK.nnue]\n",
                 m);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage("OUTPUT and DATA are needed");
    TReglages r;
    r.Sortie = argv[1];
    int i = 2;
    for (; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) r.Donnees.push_back(argv[i]);
    for (; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage("an option without its value");
        const std::string o = argv[i];
        const char* v = argv[i + 1];
        if (o == "--epochs") r.Epoques = std::atoi(v);
        else if (o == "--threads") r.Fils = std::clamp(std::atoi(v), 1, 64);
        else if (o == "--batch") r.Lot = std::max(1, std::atoi(v));
        else if (o == "--lr") r.Pas = std::atof(v);
        else if (o == "--lambda") r.Lambda = std::atof(v);
        else if (o == "--scale") r.Echelle = std::atof(v);
        else if (o == "--seed") r.Graine = std::strtoull(v, nullptr, 10);
        else if (o == "--holdout") r.Reserve = std::max(2, std::atoi(v));
        else if (o == "--checkpoint") r.Point = v;
        else if (o == "--max") r.Max = std::strtoull(v, nullptr, 10);
        else if (o == "--mirror") r.Miroir = std::atoi(v) != 0;
        else if (o == "--hidden") r.Cachees = std::atoi(v);
        else if (o == "--king-buckets") r.SeauxRoi = std::atoi(v);
        else if (o == "--king-mirror") r.MiroirRoi = std::atoi(v) != 0;
        else if (o == "--init") r.Depart = v;
        else return Usage("unknown option");
    }
    if (!NnueCacheesPermises(r.Cachees)) return Usage("--hidden is 256, 512, 768 or 1024");
    if (!CarteRoiNnue(r.SeauxRoi, r.CarteRoi)) return Usage("--king-buckets is 1, 2, 4 or 8");
    // With the king's mirror a board turned round has the same inputs.
    if (r.MiroirRoi) r.Miroir = false;
    if (r.Donnees.empty()) return Usage("no DATA");
    if (r.Point.empty()) r.Point = r.Sortie + ".ckpt";

    // The records, decoded once: the training and held-out positions.
    std::vector<TEntree> train, reserve;
    std::vector<TEnregistrementNnue> brutes;  // the held-out records as read
    for (std::string d : r.Donnees) {
        uint64_t n = UINT64_MAX;  // FILE:N, the first N records
        if (const size_t k = d.rfind(':');
            k != std::string::npos && k + 1 < d.size() &&
            d.find_first_not_of("0123456789", k + 1) == std::string::npos) {
            n = std::strtoull(d.c_str() + k + 1, nullptr, 10);
            d.resize(k);
        }
        std::FILE* f = std::fopen(d.c_str(), "rb");
        if (f == nullptr) return Usage("DATA cannot be read");
        TEnregistrementNnue e;
        for (uint64_t lus = 0; lus < n && std::fread(&e, sizeof(e), 1, f) == 1; ++lus) {
            if (r.Max != 0 && train.size() + reserve.size() >= r.Max) break;
            TEntree x;
            Decoder(e, r, x);
            const bool tenue = e.Partie % static_cast<uint32_t>(r.Reserve) == 0;
            (tenue ? reserve : train).push_back(x);
            if (tenue) brutes.push_back(e);
        }
        std::fclose(f);
    }
    std::fprintf(stderr, "%zu training positions, %zu held out\n", train.size(), reserve.size());
    if (train.empty()) return Usage("no training positions");

    const double kSortie = NnueEchelle / r.Echelle;
    TPoids p(r.Cachees, r.SeauxRoi);
    const int32_t H = p.H;
    TAdam adam;
    adam.M.assign(p.V.size(), 0.0f);
    adam.V.assign(p.V.size(), 0.0f);
    int32_t debut = 0;
    if (Reprendre(r.Point, r, p, adam, debut))
        std::fprintf(stderr, "resumed from %s after epoch %d\n", r.Point.c_str(), debut);
    else {
        Initialiser(p, r.Graine);
        if (!r.Depart.empty()) {
            if (const char* erreur = PartirDe(r.Depart, p)) return Usage(erreur);
            std::fprintf(stderr, "started from %s\n", r.Depart.c_str());
        }
    }

    std::vector<TPoids> grads(static_cast<size_t>(r.Fils), TPoids(r.Cachees, r.SeauxRoi));
    std::vector<uint32_t> ordre(train.size());
    for (size_t k = 0; k < ordre.size(); ++k) ordre[k] = static_cast<uint32_t>(k);
    std::mt19937_64 alea(r.Graine * 7919 + 1);
    // The same shuffles when a run resumes.
    for (int32_t ep = 0; ep < debut; ++ep) std::shuffle(ordre.begin(), ordre.end(), alea);

    auto perteReserve = [&]() {
        std::vector<double> sommes(static_cast<size_t>(r.Fils), 0.0);
        std::vector<std::thread> fils;
        for (int32_t t = 0; t < r.Fils; ++t)
            fils.emplace_back([&, t] {
                std::vector<float> a(2 * static_cast<size_t>(H));
                for (size_t k = static_cast<size_t>(t); k < reserve.size();
                     k += static_cast<size_t>(r.Fils))
                    sommes[static_cast<size_t>(t)] += Passe(p, reserve[k], nullptr, a.data(), 0, kSortie);
            });
        for (auto& f : fils) f.join();
        double s = 0;
        for (double x : sommes) s += x;
        return reserve.empty() ? 0.0 : s / static_cast<double>(reserve.size());
    };

    for (int32_t ep = debut; ep < r.Epoques; ++ep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::shuffle(ordre.begin(), ordre.end(), alea);
        // The step falls tenfold over the last quarter of the epochs.
        const double pas = ep >= r.Epoques * 3 / 4 ? r.Pas * 0.1 : r.Pas;
        double somme = 0;
        for (size_t base = 0; base < ordre.size(); base += static_cast<size_t>(r.Lot)) {
            const size_t fin = std::min(ordre.size(), base + static_cast<size_t>(r.Lot));
            std::vector<double> pertes(static_cast<size_t>(r.Fils), 0.0);
            std::vector<std::thread> fils;
            for (int32_t t = 0; t < r.Fils; ++t)
                fils.emplace_back([&, t] {
                    TPoids& g = grads[static_cast<size_t>(t)];
                    std::fill(g.V.begin(), g.V.end(), 0.0f);
                    std::vector<float> a(2 * static_cast<size_t>(H));
                    for (size_t k = base + static_cast<size_t>(t); k < fin;
                         k += static_cast<size_t>(r.Fils))
                    {
                        // Which positions are turned round changes from epoch to epoch.
                        const uint64_t h = (ordre[k] * 0x9e3779b97f4a7c15ull) ^ static_cast<uint64_t>(ep);
                        const int32_t miroir = r.Miroir && ((h * 0xbf58476d1ce4e5b9ull) >> 63) != 0 ? 7 : 0;
                        pertes[static_cast<size_t>(t)] +=
                            Passe(p, train[ordre[k]], &g, a.data(), miroir, kSortie);
                    }
                });
            for (auto& f : fils) f.join();
            for (double x : pertes) somme += x;
            // Adam on the summed gradient, split over the threads by slices.
            ++adam.T;
            const double b1 = 0.9, b2 = 0.999;
            const double c1 = 1.0 - std::pow(b1, static_cast<double>(adam.T));
            const double c2 = 1.0 - std::pow(b2, static_cast<double>(adam.T));
            const float n = static_cast<float>(fin - base);
            const size_t taille = p.V.size();
            fils.clear();
            for (int32_t t = 0; t < r.Fils; ++t)
                fils.emplace_back([&, t] {
                    const size_t de = taille * static_cast<size_t>(t) / static_cast<size_t>(r.Fils);
                    const size_t a = taille * static_cast<size_t>(t + 1) / static_cast<size_t>(r.Fils);
                    for (size_t k = de; k < a; ++k) {
                        float gk = 0;
                        for (const TPoids& g : grads) gk += g.V[k];
                        gk /= n;
                        adam.M[k] = static_cast<float>(b1 * adam.M[k] + (1 - b1) * gk);
                        adam.V[k] = static_cast<float>(b2 * adam.V[k] + (1 - b2) * gk * gk);
                        const double mh = adam.M[k] / c1, vh = adam.V[k] / c2;
                        p.V[k] -= static_cast<float>(pas * mh / (std::sqrt(vh) + 1e-8));
                    }
                });
            for (auto& f : fils) f.join();
            for (int32_t s = 0; s < S; ++s) {
                float* w2 = p.W2(s);
                for (int32_t j = 0; j < 2 * H; ++j)
                    w2[j] = std::clamp(w2[j], -BorneSortie, BorneSortie);
            }
        }
        const double secondes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double pr = perteReserve();
        std::fprintf(stderr, "epoch %d/%d: training loss %.6f, held-out loss %.6f, %.0f positions/s\n",
                     ep + 1, r.Epoques, somme / static_cast<double>(train.size()), pr,
                     static_cast<double>(train.size()) / secondes);
        if (!Sauver(r.Point, r, p, adam, ep + 1)) return Usage("the checkpoint cannot be written");
        if (!Exporter(r.Sortie, r, p)) return Usage("OUTPUT cannot be written");
    }
    // Also after a run resumed past its last epoch: the network as it stands.
    if (!Exporter(r.Sortie, r, p)) return Usage("OUTPUT cannot be written");
    ComparerExport(r.Sortie, p, brutes, r);
    return 0;
}
