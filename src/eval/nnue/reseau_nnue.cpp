#include "eval/nnue/reseau_nnue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SKARVOLIN_NNUE_X86 1
#include <immintrin.h>
#endif

namespace {

// Little-endian reads from the file's bytes.
int16_t Lire16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
uint32_t Lire32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The features a move adds and removes, for one side's view.
struct TChangements {
    int32_t NbAjouts = 0, NbRetraits = 0;
    int32_t Ajouts[32], Retraits[32];
};

// The loops over the hidden neurons, one instance per hidden size so that
// each runs on a known count.
template <int32_t H>
struct TBoucles {
    // x = s + the rows added - the rows removed (x may be s).
    static void Appliquer(const TReseauNnue& r, const int16_t* s, int16_t* x,
                          const TChangements& ch) {
        // The usual moves in one pass each: a quiet move, a capture.
        if (ch.NbAjouts == 1 && ch.NbRetraits == 1) {
            const int16_t* p = r.Ligne(ch.Ajouts[0]);
            const int16_t* m = r.Ligne(ch.Retraits[0]);
            for (int32_t j = 0; j < H; ++j) x[j] = static_cast<int16_t>(s[j] + p[j] - m[j]);
            return;
        }
        if (ch.NbAjouts == 1 && ch.NbRetraits == 2) {
            const int16_t* p = r.Ligne(ch.Ajouts[0]);
            const int16_t* m = r.Ligne(ch.Retraits[0]);
            const int16_t* m2 = r.Ligne(ch.Retraits[1]);
            for (int32_t j = 0; j < H; ++j)
                x[j] = static_cast<int16_t>(s[j] + p[j] - m[j] - m2[j]);
            return;
        }
        if (x != s) std::memcpy(x, s, sizeof(int16_t) * H);
        for (int32_t k = 0; k < ch.NbAjouts; ++k) {
            const int16_t* p = r.Ligne(ch.Ajouts[k]);
            for (int32_t j = 0; j < H; ++j) x[j] = static_cast<int16_t>(x[j] + p[j]);
        }
        for (int32_t k = 0; k < ch.NbRetraits; ++k) {
            const int16_t* m = r.Ligne(ch.Retraits[k]);
            for (int32_t j = 0; j < H; ++j) x[j] = static_cast<int16_t>(x[j] - m[j]);
        }
    }
};

void Appliquer(const TReseauNnue& r, const int16_t* s, int16_t* x, const TChangements& ch) {
    switch (r.Cachees) {
        case 256: return TBoucles<256>::Appliquer(r, s, x, ch);
        case 512: return TBoucles<512>::Appliquer(r, s, x, ch);
        case 768: return TBoucles<768>::Appliquer(r, s, x, ch);
        default: return TBoucles<1024>::Appliquer(r, s, x, ch);
    }
}

void Noter(int32_t (&liste)[32], int32_t& n, int32_t indice) {
    if (n == 32) return;  // no move changes so many pieces
    liste[n++] = indice;
}

// The king's square of side v (0 white, 1 black); a1 on a board without it.
int32_t RoiDe(const TBitboards& b, int32_t v) {
    const uint64_t roi = b.Camp[v + 1] & b.Types[Roi];
    return roi == 0 ? 0 : __builtin_ctzll(roi);
}

// Brings one side's accumulator x, summed for the pieces avant, to the
// pieces of b, in batches of at most 32 changes.
void Rattraper(const TReseauNnue& r, const uint64_t (&avant)[2][6], const TBitboards& b,
               int32_t v, TVueNnue vue, int16_t* x) {
    TChangements ch;
    const auto vider = [&]() {
        Appliquer(r, x, x, ch);
        ch.NbAjouts = ch.NbRetraits = 0;
    };
    for (int32_t couleur = 0; couleur < 2; ++couleur) {
        for (int32_t type = Pion; type <= Roi; ++type) {
            const uint64_t a = avant[couleur][type - 1];
            const uint64_t n = b.Camp[couleur + 1] & b.Types[type];
            for (uint64_t o = a & ~n; o != 0; o &= o - 1) {
                if (ch.NbRetraits == 32) vider();
                Noter(ch.Retraits, ch.NbRetraits,
                      IndiceNnue(v, couleur, type - 1, __builtin_ctzll(o), vue));
            }
            for (uint64_t o = n & ~a; o != 0; o &= o - 1) {
                if (ch.NbAjouts == 32) vider();
                Noter(ch.Ajouts, ch.NbAjouts,
                      IndiceNnue(v, couleur, type - 1, __builtin_ctzll(o), vue));
            }
        }
    }
    if (ch.NbAjouts + ch.NbRetraits > 0) vider();
}

// The final sum of both halves, and its scale to centipawns; the same
// integer operations on every path (the product v * w kept to 16 bits as the
// vector paths keep it).
int32_t Echelonner(const TReseauNnue& r, int32_t seau, int64_t somme) {
    const int64_t sortie = somme / NnueQA + r.BiaisSortie[seau];
    return static_cast<int32_t>(sortie * NnueEchelle / (NnueQA * NnueQB));
}

int64_t SommeScalaire(const int16_t* acc, const int16_t* poids, int32_t n) {
    int64_t s = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t v = std::clamp<int32_t>(acc[j], 0, NnueQA);
        const auto vw = static_cast<int16_t>(v * poids[j]);
        s += static_cast<int32_t>(vw) * v;
    }
    return s;
}

#ifdef SKARVOLIN_NNUE_X86
// The output's sum over vectors of a width: each step clamps a vector of the
// accumulator to 0..QA, multiplies it by the weights kept to 16 bits, then by
// itself in pairs added to 32-bit lanes (the scalar path's operations, lane by
// lane). A width is a record of its three steps, compiled for its instruction
// set; the loop over both halves is one template, inlined into each path.
// The accumulator goes by reference, never by value, between them.
struct TSse2 {
    using V = __m128i;
    static constexpr int32_t Largeur = 8;
    __attribute__((target("sse2"))) static void Zero(V& s) { s = _mm_setzero_si128(); }
    __attribute__((target("sse2"))) static void Ajouter(V& s, const int16_t* a, const int16_t* w) {
        V v = _mm_loadu_si128(reinterpret_cast<const V*>(a));
        v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(NnueQA));
        const V p = _mm_loadu_si128(reinterpret_cast<const V*>(w));
        s = _mm_add_epi32(s, _mm_madd_epi16(_mm_mullo_epi16(v, p), v));
    }
    __attribute__((target("sse2"))) static int64_t Total(const V& s) {
        alignas(16) int32_t t[4];
        _mm_store_si128(reinterpret_cast<V*>(t), s);
        return int64_t{t[0]} + t[1] + t[2] + t[3];
    }
};

struct TAvx2 {
    using V = __m256i;
    static constexpr int32_t Largeur = 16;
    __attribute__((target("avx2"))) static void Zero(V& s) { s = _mm256_setzero_si256(); }
    __attribute__((target("avx2"))) static void Ajouter(V& s, const int16_t* a, const int16_t* w) {
        V v = _mm256_loadu_si256(reinterpret_cast<const V*>(a));
        v = _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()),
                             _mm256_set1_epi16(NnueQA));
        const V p = _mm256_loadu_si256(reinterpret_cast<const V*>(w));
        s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_mullo_epi16(v, p), v));
    }
    __attribute__((target("avx2"))) static int64_t Total(const V& s) {
        alignas(32) int32_t t[8];
        _mm256_store_si256(reinterpret_cast<V*>(t), s);
        int64_t total = 0;
        for (const int32_t x : t) total += x;
        return total;
    }
};

// The lanes add up blocks of 512 neurons of the two halves (each lane then
// holds at most 64 pairs of products below 2^15 * 255, short of overflowing
// 32 bits, as the network of 256 always did), and the blocks in 64 bits.
template <class L>
__attribute__((always_inline)) inline int64_t SommeVecteurs(const int16_t* a0, const int16_t* a1,
                                                            const int16_t* w0, const int16_t* w1,
                                                            int32_t n) {
    int64_t total = 0;
    for (int32_t bloc = 0; bloc < n; bloc += 256) {
        typename L::V s;
        L::Zero(s);
        for (int32_t j = bloc; j < bloc + 256; j += L::Largeur) L::Ajouter(s, a0 + j, w0 + j);
        for (int32_t j = bloc; j < bloc + 256; j += L::Largeur) L::Ajouter(s, a1 + j, w1 + j);
        total += L::Total(s);
    }
    return total;
}

__attribute__((target("sse2"))) int64_t SommeSse2(const int16_t* a0, const int16_t* a1,
                                                  const int16_t* w0, const int16_t* w1,
                                                  int32_t n) {
    return SommeVecteurs<TSse2>(a0, a1, w0, w1, n);
}
__attribute__((target("avx2"))) int64_t SommeAvx2(const int16_t* a0, const int16_t* a1,
                                                  const int16_t* w0, const int16_t* w1,
                                                  int32_t n) {
    return SommeVecteurs<TAvx2>(a0, a1, w0, w1, n);
}
#endif

}  // namespace

void TReseauNnue::Dimensionner(int32_t cachees, int32_t seauxRoi) {
    Cachees = cachees;
    SeauxRoi = seauxRoi;
    Poids.assign(static_cast<size_t>(seauxRoi) * NnueEntrees * cachees, 0);
    Biais.assign(static_cast<size_t>(cachees), 0);
    Sortie.assign(static_cast<size_t>(NnueSeaux) * 2 * cachees, 0);
}

std::string_view LireNnue(const uint8_t* octets, size_t taille, TReseauNnue& r) {
    const auto entete = [&](const char(&e)[8]) {
        return taille >= sizeof(e) && std::memcmp(octets, e, sizeof(e)) == 0;
    };
    const int32_t format = entete(NnueEnteteV1) ? 1 : entete(NnueEnteteV2) ? 2
                           : entete(NnueEnteteV3) ? 3 : 0;
    if (format == 0) return "not a Skarvolin network (wrong header)";
    const size_t debut = format == 3 ? 8 + 12 + 64 : 12;
    if (taille < debut) return "the file is truncated";
    const uint32_t cachees = Lire32(octets + 8);
    if (format < 3 ? cachees != static_cast<uint32_t>(NnueCacheesAnciennes)
                   : !NnueCacheesPermises(cachees))
        return "a network of another hidden size";
    uint32_t seauxRoi = 1, drapeaux = 0;
    uint8_t carte[64] = {};
    if (format == 3) {
        seauxRoi = Lire32(octets + 12);
        drapeaux = Lire32(octets + 16);
        std::memcpy(carte, octets + 20, 64);
        if (seauxRoi < 1 || seauxRoi > static_cast<uint32_t>(NnueSeauxRoiMax))
            return "a network of another number of king buckets";
        if ((drapeaux & ~NnueDrapeauMiroir) != 0) return "a network of unknown flags";
        for (const uint8_t s : carte)
            if (s >= seauxRoi) return "a king's map beyond its buckets";
        for (int32_t c = 0; c < 64; ++c)
            if ((drapeaux & NnueDrapeauMiroir) != 0 && carte[c] != carte[c ^ 7])
                return "a mirrored king's map whose halves differ";
    }
    const auto attendue =
        static_cast<size_t>(format == 1   ? TailleFichierNnueV1
                            : format == 2 ? TailleFichierNnueV2
                                          : TailleFichierNnueV3(cachees, seauxRoi));
    if (taille != attendue)
        return taille < attendue ? "the file is truncated" : "the file is too long";
    TReseauNnue lu;
    lu.Dimensionner(static_cast<int32_t>(cachees), static_cast<int32_t>(seauxRoi));
    lu.Miroir = (drapeaux & NnueDrapeauMiroir) != 0;
    std::memcpy(lu.CarteRoi, carte, sizeof(carte));
    const uint8_t* p = octets + debut;
    for (int16_t& w : lu.Poids) w = Lire16(p), p += 2;
    for (int16_t& w : lu.Biais) w = Lire16(p), p += 2;
    const int32_t rangs = format == 1 ? 1 : NnueSeaux;
    const size_t rang = static_cast<size_t>(2) * cachees;
    for (size_t k = 0; k < rangs * rang; ++k, p += 2) lu.Sortie[k] = Lire16(p);
    for (int32_t s = 0; s < rangs; ++s, p += 4) lu.BiaisSortie[s] = static_cast<int32_t>(Lire32(p));
    // The first format's one output serves every bucket.
    for (int32_t s = rangs; s < NnueSeaux; ++s) {
        std::copy(lu.Sortie.begin(), lu.Sortie.begin() + static_cast<std::ptrdiff_t>(rang),
                  lu.Sortie.begin() + static_cast<std::ptrdiff_t>(s * rang));
        lu.BiaisSortie[s] = lu.BiaisSortie[0];
    }
    r = std::move(lu);
    return {};
}

std::string_view ChargerFichierNnue(const char* chemin, TReseauNnue& r) {
    std::FILE* f = std::fopen(chemin, "rb");
    if (f == nullptr) return "the file cannot be opened";
    // One byte more than the largest network, so that a longer file is seen.
    const auto taille =
        static_cast<size_t>(TailleFichierNnueV3(NnueCacheesMax, NnueSeauxRoiMax)) + 1;
    std::vector<uint8_t> octets;
    size_t n = 0;
    while (n < taille) {
        octets.resize(std::min(taille, std::max<size_t>(n * 2, 1 << 20)));
        const size_t lus = std::fread(octets.data() + n, 1, octets.size() - n, f);
        n += lus;
        if (lus == 0) break;
    }
    std::fclose(f);
    return LireNnue(octets.data(), n, r);
}

bool CheminNnueDisponible(TCheminNnue chemin) {
    switch (chemin) {
        case TCheminNnue::Scalaire:
            return true;
#ifdef SKARVOLIN_NNUE_X86
        case TCheminNnue::Sse2:
            return __builtin_cpu_supports("sse2");
        case TCheminNnue::Avx2:
            return __builtin_cpu_supports("avx2");
#else
        default:
            return false;
#endif
    }
    return false;
}

TCheminNnue MeilleurCheminNnue() {
    if (CheminNnueDisponible(TCheminNnue::Avx2)) return TCheminNnue::Avx2;
    if (CheminNnueDisponible(TCheminNnue::Sse2)) return TCheminNnue::Sse2;
    return TCheminNnue::Scalaire;
}

TVueNnue VueNnue(const TReseauNnue& r, const TBitboards& b, int32_t v) {
    return VueNnue(r.CarteRoi, r.Miroir, v, RoiDe(b, v));
}

void RafraichirNnue(const TReseauNnue& r, const TBitboards& b, TAccumulateurNnue& a) {
    static constexpr uint64_t Vide[2][6] = {};
    for (int32_t v = 0; v < 2; ++v) {
        std::memcpy(a.V[v], r.Biais.data(), sizeof(int16_t) * static_cast<size_t>(r.Cachees));
        Rattraper(r, Vide, b, v, VueNnue(r, b, v), a.V[v]);
    }
}

void ViderCacheNnue(TCacheRoiNnue& cache) {
    for (auto& camp : cache.E)
        for (auto& seau : camp)
            for (auto& e : seau) e.Pret = false;
}

void MettreAJourNnue(const TReseauNnue& r, TCacheRoiNnue& cache, const TBitboards& avant,
                     const TBitboards& apres, const TAccumulateurNnue& de,
                     TAccumulateurNnue& vers) {
    const auto taille = sizeof(int16_t) * static_cast<size_t>(r.Cachees);
    for (int32_t v = 0; v < 2; ++v) {
        const TVueNnue vue = VueNnue(r, apres, v);
        if (!(vue == VueNnue(r, avant, v))) {
            // The king changed its bucket or its mirror: the cache's
            // accumulator of the new view, brought to this board.
            TCacheRoiNnue::TEntree& e = cache.E[v][vue.Seau][vue.Miroir != 0];
            if (!e.Pret) {
                std::memcpy(e.V, r.Biais.data(), taille);
                std::memset(e.Pieces, 0, sizeof(e.Pieces));
                e.Pret = true;
            }
            Rattraper(r, e.Pieces, apres, v, vue, e.V);
            for (int32_t couleur = 0; couleur < 2; ++couleur)
                for (int32_t type = Pion; type <= Roi; ++type)
                    e.Pieces[couleur][type - 1] = apres.Camp[couleur + 1] & apres.Types[type];
            std::memcpy(vers.V[v], e.V, taille);
            continue;
        }
        TChangements ch;
        for (int32_t couleur = 0; couleur < 2; ++couleur) {
            for (int32_t type = Pion; type <= Roi; ++type) {
                const uint64_t a = avant.Camp[couleur + 1] & avant.Types[type];
                const uint64_t b = apres.Camp[couleur + 1] & apres.Types[type];
                if (a == b) continue;
                for (uint64_t o = a & ~b; o != 0; o &= o - 1)
                    Noter(ch.Retraits, ch.NbRetraits,
                          IndiceNnue(v, couleur, type - 1, __builtin_ctzll(o), vue));
                for (uint64_t o = b & ~a; o != 0; o &= o - 1)
                    Noter(ch.Ajouts, ch.NbAjouts,
                          IndiceNnue(v, couleur, type - 1, __builtin_ctzll(o), vue));
            }
        }
        Appliquer(r, de.V[v], vers.V[v], ch);
    }
}

bool MemesAccumulateursNnue(const TReseauNnue& r, const TAccumulateurNnue& a,
                            const TAccumulateurNnue& b) {
    const auto taille = sizeof(int16_t) * static_cast<size_t>(r.Cachees);
    return std::memcmp(a.V[0], b.V[0], taille) == 0 && std::memcmp(a.V[1], b.V[1], taille) == 0;
}

int32_t SortieNnue(const TReseauNnue& r, const TAccumulateurNnue& a, int32_t trait, int32_t seau,
                   TCheminNnue chemin) {
    const int16_t* nous = a.V[trait == Blanc ? 0 : 1];
    const int16_t* eux = a.V[trait == Blanc ? 1 : 0];
    const int16_t* w0 = r.Rang(seau);
    const int16_t* w1 = r.Rang(seau) + r.Cachees;
#ifdef SKARVOLIN_NNUE_X86
    if (chemin == TCheminNnue::Avx2)
        return Echelonner(r, seau, SommeAvx2(nous, eux, w0, w1, r.Cachees));
    if (chemin == TCheminNnue::Sse2)
        return Echelonner(r, seau, SommeSse2(nous, eux, w0, w1, r.Cachees));
#else
    (void)chemin;
#endif
    return Echelonner(r, seau,
                      SommeScalaire(nous, w0, r.Cachees) + SommeScalaire(eux, w1, r.Cachees));
}

int32_t EvaluerNnue(TEtatNnue& e, const TPosition& m, int32_t ply) {
    const TReseauNnue& r = *e.Reseau;
    if (ply >= PlyMaxNnue) {
        TAccumulateurNnue a;
        RafraichirNnue(r, m.Bitboards[m.Ply], a);
        return SortieNnue(r, a, m.Trait, SeauNnue(m.Bitboards[m.Ply]), e.Chemin);
    }
    // The nearest good entry on the line, then each move after it in turn.
    int32_t bon = ply;
    while (bon >= 0 && !e.Valide[bon]) --bon;
    if (bon < 0) {
        bon = ply;
        RafraichirNnue(r, m.Bitboards[m.Ply], e.Pile[ply]);
        e.Valide[ply] = true;
    }
    for (int32_t k = bon + 1; k <= ply; ++k) {
        const int32_t p = m.Ply - ply + k;  // the position's ply of search ply k
        MettreAJourNnue(r, e.Cache, m.Bitboards[p - 1], m.Bitboards[p], e.Pile[k - 1], e.Pile[k]);
        e.Valide[k] = true;
    }
#ifdef SKARVOLIN_VERIFIER
    // The debug build's consistency check: the accumulator kept move by move
    // is the one summed from scratch.
    TAccumulateurNnue complet;
    RafraichirNnue(r, m.Bitboards[m.Ply], complet);
    if (!MemesAccumulateursNnue(r, complet, e.Pile[ply])) {
        std::fprintf(stderr, "skarvolin: the network's accumulator is out of step at ply %d\n",
                     static_cast<int>(m.Ply));
        std::abort();
    }
#endif
    return SortieNnue(r, e.Pile[ply], m.Trait, SeauNnue(m.Bitboards[m.Ply]), e.Chemin);
}
