// The network evaluation's shape and file format, shared by the engine and
// the trainer (tools/nnue). Three formats read, all little-endian:
//
// - the third (NnueEnteteV3): the 8 bytes of the header, the hidden size H
//   (uint32: 256, 512, 768 or 1024), the number K of king buckets (uint32, 1
//   to NnueSeauxRoiMax), the flags (uint32: bit 0, the king's mirror), the
//   king's map (64 bytes: the bucket of each square of the side's own king,
//   seen from that side), then the feature weights (int16 [K][768][H], times
//   NnueQA), the hidden biases (int16 [H], times NnueQA), the output weights
//   (int16 [8][2H], times NnueQB: one row per output bucket, the side to
//   move's half first) and the output biases (int32 [8], times NnueQA *
//   NnueQB). With the mirror, a side whose king stands on files e to h sees
//   the board with its files turned round (a for h), so that its king is on
//   files a to d; the map's files e to h then repeat files a to d.
// - the second (NnueEnteteV2): the header, H = 256, then the weights as
//   above for one king bucket and no mirror;
// - the first (NnueEnteteV1): as the second with one output row and one
//   bias, which serve every output bucket.
//
// The output bucket is chosen by the number of men on the board.
#pragma once

#include <cstdint>

inline constexpr int32_t NnueEntrees = 768;  // colour from the side's view x type x square
inline constexpr int32_t NnueCacheesAnciennes = 256;  // the hidden size of formats 1 and 2
inline constexpr int32_t NnueCacheesMax = 1024;
inline constexpr int32_t NnueSeauxRoiMax = 16;
inline constexpr int32_t NnueQA = 255;       // the clip of the hidden layer, as an integer
inline constexpr int32_t NnueQB = 64;        // the output weights' scale
inline constexpr int32_t NnueEchelle = 400;  // centipawns of one unit of the output
inline constexpr int32_t NnueSeaux = 8;      // output buckets: 2-5 men, 6-9, ..., 30-32
inline constexpr char NnueEnteteV1[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '1'};
inline constexpr char NnueEnteteV2[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '2'};
inline constexpr char NnueEnteteV3[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '3'};
inline constexpr uint32_t NnueDrapeauMiroir = 1;

// The hidden sizes the engine runs.
constexpr bool NnueCacheesPermises(int64_t h) {
    return h == 256 || h == 512 || h == 768 || h == 1024;
}

// The sizes of the files: the third format's by its layout.
constexpr int64_t TailleFichierNnueV3(int64_t cachees, int64_t seauxRoi) {
    return 8 + 4 + 4 + 4 + 64 +
           2 * (seauxRoi * NnueEntrees * cachees + cachees + NnueSeaux * 2 * cachees) +
           4 * NnueSeaux;
}
inline constexpr int32_t TailleFichierNnueV2 =
    8 + 4 +
    2 * (NnueEntrees * NnueCacheesAnciennes + NnueCacheesAnciennes +
         NnueSeaux * 2 * NnueCacheesAnciennes) +
    4 * NnueSeaux;
inline constexpr int32_t TailleFichierNnueV1 =
    8 + 4 +
    2 * (NnueEntrees * NnueCacheesAnciennes + NnueCacheesAnciennes + 2 * NnueCacheesAnciennes) +
    4;

// The output bucket of a board with so many men (kings included).
constexpr int32_t SeauNnue(int32_t hommes) {
    return hommes <= 2 ? 0 : hommes >= 30 ? NnueSeaux - 1 : (hommes - 2) / 4;
}

// How one side sees the board, by the square of its own king: the king
// bucket and the mirror (7 to turn the files round, 0 to keep them).
struct TVueNnue {
    int32_t Seau;
    int32_t Miroir;
    constexpr bool operator==(const TVueNnue&) const = default;
};

// The view of side camp (0 white, 1 black) with its king on square roi
// (a1 = 0), under a king's map and mirror.
constexpr TVueNnue VueNnue(const uint8_t (&carte)[64], bool miroir, int32_t camp, int32_t roi) {
    const int32_t propre = camp == 0 ? roi : roi ^ 56;
    return {carte[propre], miroir && (propre & 7) >= 4 ? 7 : 0};
}

// The feature of a piece seen from camp (0 white, 1 black): its king bucket,
// its colour (0 white, 1 black) as the camp's or the other's, its type 0..5
// (pawn to king) and its square 0..63 (a1 = 0), turned upside down for black
// and round for a mirrored view.
constexpr int32_t IndiceNnue(int32_t camp, int32_t couleur, int32_t type, int32_t carre,
                             TVueNnue vue = {0, 0}) {
    return vue.Seau * NnueEntrees + (couleur == camp ? 0 : 384) + type * 64 +
           ((camp == 0 ? carre : carre ^ 56) ^ vue.Miroir);
}

// The king's maps the trainer offers, by their number of buckets, for a
// mirrored view (files a to d; files e to h repeat them): 1, one bucket;
// 2, the first rank and the rest; 4, the first rank's files a-b and c-d,
// the second rank, the rest; 8, each square of the first rank, the second
// rank's a-b and c-d, the third and fourth ranks, the rest.
constexpr bool CarteRoiNnue(int32_t seaux, uint8_t (&carte)[64]) {
    for (int32_t c = 0; c < 64; ++c) {
        const int32_t rang = c / 8, col = (c & 7) >= 4 ? 7 - (c & 7) : c & 7;
        int32_t s = 0;
        if (seaux == 2) s = rang == 0 ? 0 : 1;
        else if (seaux == 4) s = rang == 0 ? col / 2 : rang == 1 ? 2 : 3;
        else if (seaux == 8) s = rang == 0 ? col : rang == 1 ? 4 + col / 2 : rang <= 3 ? 6 : 7;
        else if (seaux != 1) return false;
        carte[c] = static_cast<uint8_t>(s);
    }
    return true;
}
