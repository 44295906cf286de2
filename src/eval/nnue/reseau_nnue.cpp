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

// The features a board has, from white's view (0) and black's (1).
struct TChangements {
    int32_t NbAjouts, NbRetraits;
    int32_t Ajouts[2][32], Retraits[2][32];
};

void Noter(int32_t (&liste)[2][32], int32_t& n, int32_t couleur, int32_t type, int32_t carre) {
    if (n == 32) return;  // no move changes so many pieces
    liste[0][n] = IndiceNnue(0, couleur, type, carre);
    liste[1][n] = IndiceNnue(1, couleur, type, carre);
    ++n;
}

// The final sum of both halves, and its scale to centipawns; the same
// integer operations on every path (the product v * w kept to 16 bits as the
// vector paths keep it).
int32_t Echelonner(const TReseauNnue& r, int32_t seau, int64_t somme) {
    const int64_t sortie = somme / NnueQA + r.BiaisSortie[seau];
    return static_cast<int32_t>(sortie * NnueEchelle / (NnueQA * NnueQB));
}

int64_t SommeScalaire(const int16_t* acc, const int16_t* poids) {
    int64_t s = 0;
    for (int32_t j = 0; j < NnueCachees; ++j) {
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

template <class L>
__attribute__((always_inline)) inline int64_t SommeVecteurs(const int16_t* a0, const int16_t* a1,
                                                            const int16_t* w0, const int16_t* w1) {
    typename L::V s;
    L::Zero(s);
    for (int32_t j = 0; j < NnueCachees; j += L::Largeur) L::Ajouter(s, a0 + j, w0 + j);
    for (int32_t j = 0; j < NnueCachees; j += L::Largeur) L::Ajouter(s, a1 + j, w1 + j);
    return L::Total(s);
}

__attribute__((target("sse2"))) int64_t SommeSse2(const int16_t* a0, const int16_t* a1,
                                                  const int16_t* w0, const int16_t* w1) {
    return SommeVecteurs<TSse2>(a0, a1, w0, w1);
}
__attribute__((target("avx2"))) int64_t SommeAvx2(const int16_t* a0, const int16_t* a1,
                                                  const int16_t* w0, const int16_t* w1) {
    return SommeVecteurs<TAvx2>(a0, a1, w0, w1);
}
#endif

}  // namespace

std::string_view LireNnue(const uint8_t* octets, size_t taille, TReseauNnue& r) {
    const auto entete = [&](const char(&e)[8]) {
        return taille >= sizeof(e) && std::memcmp(octets, e, sizeof(e)) == 0;
    };
    const bool v1 = entete(NnueEnteteV1);
    if (!v1 && !entete(NnueEntete)) return "not a Skarvolin network (wrong header)";
    if (taille < 12 || Lire32(octets + 8) != static_cast<uint32_t>(NnueCachees))
        return "a network of another hidden size";
    const auto attendue = static_cast<size_t>(v1 ? TailleFichierNnueV1 : TailleFichierNnue);
    if (taille != attendue)
        return taille < attendue ? "the file is truncated" : "the file is too long";
    const uint8_t* p = octets + 12;
    for (int32_t f = 0; f < NnueEntrees; ++f)
        for (int32_t j = 0; j < NnueCachees; ++j, p += 2) r.Poids[f][j] = Lire16(p);
    for (int32_t j = 0; j < NnueCachees; ++j, p += 2) r.Biais[j] = Lire16(p);
    const int32_t rangs = v1 ? 1 : NnueSeaux;
    for (int32_t s = 0; s < rangs; ++s)
        for (int32_t j = 0; j < 2 * NnueCachees; ++j, p += 2) r.Sortie[s][j] = Lire16(p);
    for (int32_t s = 0; s < rangs; ++s, p += 4) r.BiaisSortie[s] = static_cast<int32_t>(Lire32(p));
    // The first format's one output serves every bucket.
    for (int32_t s = rangs; s < NnueSeaux; ++s) {
        std::memcpy(r.Sortie[s], r.Sortie[0], sizeof(r.Sortie[0]));
        r.BiaisSortie[s] = r.BiaisSortie[0];
    }
    return {};
}

std::string_view ChargerFichierNnue(const char* chemin, TReseauNnue& r) {
    std::FILE* f = std::fopen(chemin, "rb");
    if (f == nullptr) return "the file cannot be opened";
    // One byte more than the larger format, so that a longer file is seen.
    constexpr size_t Taille = std::max(TailleFichierNnue, TailleFichierNnueV1) + 1;
    std::unique_ptr<uint8_t[]> octets(new uint8_t[Taille]);
    const size_t n = std::fread(octets.get(), 1, Taille, f);
    std::fclose(f);
    std::unique_ptr<TReseauNnue> lu(new TReseauNnue);
    const std::string_view erreur = LireNnue(octets.get(), n, *lu);
    if (erreur.empty()) r = *lu;
    return erreur;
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

void RafraichirNnue(const TReseauNnue& r, const TBitboards& b, TAccumulateurNnue& a) {
    std::memcpy(a.V[0], r.Biais, sizeof(r.Biais));
    std::memcpy(a.V[1], r.Biais, sizeof(r.Biais));
    for (int32_t couleur = 0; couleur < 2; ++couleur) {
        for (int32_t type = Pion; type <= Roi; ++type) {
            for (uint64_t o = b.Camp[couleur + 1] & b.Types[type]; o != 0; o &= o - 1) {
                const int32_t c = __builtin_ctzll(o);
                for (int32_t v = 0; v < 2; ++v) {
                    const int16_t* w = r.Poids[IndiceNnue(v, couleur, type - 1, c)];
                    int16_t* x = a.V[v];
                    for (int32_t j = 0; j < NnueCachees; ++j)
                        x[j] = static_cast<int16_t>(x[j] + w[j]);
                }
            }
        }
    }
}

void MettreAJourNnue(const TReseauNnue& r, const TBitboards& avant, const TBitboards& apres,
                     const TAccumulateurNnue& de, TAccumulateurNnue& vers) {
    TChangements ch;
    ch.NbAjouts = ch.NbRetraits = 0;
    for (int32_t couleur = 0; couleur < 2; ++couleur) {
        for (int32_t type = Pion; type <= Roi; ++type) {
            const uint64_t a = avant.Camp[couleur + 1] & avant.Types[type];
            const uint64_t b = apres.Camp[couleur + 1] & apres.Types[type];
            if (a == b) continue;
            for (uint64_t o = a & ~b; o != 0; o &= o - 1)
                Noter(ch.Retraits, ch.NbRetraits, couleur, type - 1, __builtin_ctzll(o));
            for (uint64_t o = b & ~a; o != 0; o &= o - 1)
                Noter(ch.Ajouts, ch.NbAjouts, couleur, type - 1, __builtin_ctzll(o));
        }
    }
    for (int32_t v = 0; v < 2; ++v) {
        const int16_t* s = de.V[v];
        int16_t* x = vers.V[v];
        // The usual moves in one pass each: a quiet move, a capture.
        if (ch.NbAjouts == 1 && ch.NbRetraits == 1) {
            const int16_t* p = r.Poids[ch.Ajouts[v][0]];
            const int16_t* m = r.Poids[ch.Retraits[v][0]];
            for (int32_t j = 0; j < NnueCachees; ++j)
                x[j] = static_cast<int16_t>(s[j] + p[j] - m[j]);
            continue;
        }
        if (ch.NbAjouts == 1 && ch.NbRetraits == 2) {
            const int16_t* p = r.Poids[ch.Ajouts[v][0]];
            const int16_t* m = r.Poids[ch.Retraits[v][0]];
            const int16_t* m2 = r.Poids[ch.Retraits[v][1]];
            for (int32_t j = 0; j < NnueCachees; ++j)
                x[j] = static_cast<int16_t>(s[j] + p[j] - m[j] - m2[j]);
            continue;
        }
        std::memcpy(x, s, sizeof(de.V[v]));
        for (int32_t k = 0; k < ch.NbAjouts; ++k) {
            const int16_t* p = r.Poids[ch.Ajouts[v][k]];
            for (int32_t j = 0; j < NnueCachees; ++j) x[j] = static_cast<int16_t>(x[j] + p[j]);
        }
        for (int32_t k = 0; k < ch.NbRetraits; ++k) {
            const int16_t* m = r.Poids[ch.Retraits[v][k]];
            for (int32_t j = 0; j < NnueCachees; ++j) x[j] = static_cast<int16_t>(x[j] - m[j]);
        }
    }
}

int32_t SortieNnue(const TReseauNnue& r, const TAccumulateurNnue& a, int32_t trait, int32_t seau,
                   TCheminNnue chemin) {
    const int16_t* nous = a.V[trait == Blanc ? 0 : 1];
    const int16_t* eux = a.V[trait == Blanc ? 1 : 0];
    const int16_t* w0 = r.Sortie[seau];
    const int16_t* w1 = r.Sortie[seau] + NnueCachees;
#ifdef SKARVOLIN_NNUE_X86
    if (chemin == TCheminNnue::Avx2) return Echelonner(r, seau, SommeAvx2(nous, eux, w0, w1));
    if (chemin == TCheminNnue::Sse2) return Echelonner(r, seau, SommeSse2(nous, eux, w0, w1));
#else
    (void)chemin;
#endif
    return Echelonner(r, seau, SommeScalaire(nous, w0) + SommeScalaire(eux, w1));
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
        MettreAJourNnue(r, m.Bitboards[p - 1], m.Bitboards[p], e.Pile[k - 1], e.Pile[k]);
        e.Valide[k] = true;
    }
#ifdef SKARVOLIN_VERIFIER
    // The debug build's consistency check: the accumulator kept move by move
    // is the one summed from scratch.
    TAccumulateurNnue complet;
    RafraichirNnue(r, m.Bitboards[m.Ply], complet);
    if (std::memcmp(complet.V, e.Pile[ply].V, sizeof(complet.V)) != 0) {
        std::fprintf(stderr, "skarvolin: the network's accumulator is out of step at ply %d\n",
                     static_cast<int>(m.Ply));
        std::abort();
    }
#endif
    return SortieNnue(r, e.Pile[ply], m.Trait, SeauNnue(m.Bitboards[m.Ply]), e.Chemin);
}
