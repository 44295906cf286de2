// The network evaluation's shape and file format, shared by the engine and
// the trainer (tools/nnue). The file, little-endian: the 8 bytes of
// NnueEntete, the hidden size (uint32, NnueCachees), the feature weights
// (int16 [768][256], times NnueQA), the hidden biases (int16 [256], times
// NnueQA), the output weights (int16 [8][512], times NnueQB: one row per
// bucket, the side to move's half first) and the output biases (int32 [8],
// times NnueQA * NnueQB). The output bucket is chosen by the number of men on
// the board. A file of the first format (NnueEnteteV1) has one output row and
// one bias, which serve every bucket.
#pragma once

#include <cstdint>

inline constexpr int32_t NnueEntrees = 768;  // colour from the side's view x type x square
inline constexpr int32_t NnueCachees = 256;  // hidden neurons of one side
inline constexpr int32_t NnueQA = 255;       // the clip of the hidden layer, as an integer
inline constexpr int32_t NnueQB = 64;        // the output weights' scale
inline constexpr int32_t NnueEchelle = 400;  // centipawns of one unit of the output
inline constexpr int32_t NnueSeaux = 8;      // output buckets: 2-5 men, 6-9, ..., 30-32
inline constexpr char NnueEntete[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '2'};
inline constexpr char NnueEnteteV1[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '1'};
inline constexpr int32_t TailleFichierNnue =
    8 + 4 + 2 * (NnueEntrees * NnueCachees + NnueCachees + NnueSeaux * 2 * NnueCachees) +
    4 * NnueSeaux;
inline constexpr int32_t TailleFichierNnueV1 =
    8 + 4 + 2 * (NnueEntrees * NnueCachees + NnueCachees + 2 * NnueCachees) + 4;

// The output bucket of a board with so many men (kings included).
constexpr int32_t SeauNnue(int32_t hommes) {
    return hommes <= 2 ? 0 : hommes >= 30 ? NnueSeaux - 1 : (hommes - 2) / 4;
}

// The feature of a piece seen from camp (0 white, 1 black): its colour
// (0 white, 1 black) as the camp's or the other's, its type 0..5 (pawn to
// king) and its square 0..63 (a1 = 0), turned upside down for black.
constexpr int32_t IndiceNnue(int32_t camp, int32_t couleur, int32_t type, int32_t carre) {
    return (couleur == camp ? 0 : 384) + type * 64 + (camp == 0 ? carre : carre ^ 56);
}
