// The network evaluation's shape and file format, shared by the engine and
// the trainer (tools/nnue). The file, little-endian: the 8 bytes of
// NnueEntete, the hidden size (uint32, NnueCachees), the feature weights
// (int16 [768][256], times NnueQA), the hidden biases (int16 [256], times
// NnueQA), the output weights (int16 [512], times NnueQB: the side to move's
// half first) and the output bias (int32, times NnueQA * NnueQB).
#pragma once

#include <cstdint>

inline constexpr int32_t NnueEntrees = 768;  // colour from the side's view x type x square
inline constexpr int32_t NnueCachees = 256;  // hidden neurons of one side
inline constexpr int32_t NnueQA = 255;       // the clip of the hidden layer, as an integer
inline constexpr int32_t NnueQB = 64;        // the output weights' scale
inline constexpr int32_t NnueEchelle = 400;  // centipawns of one unit of the output
inline constexpr char NnueEntete[8] = {'S', 'K', 'V', 'N', 'N', 'U', 'E', '1'};
inline constexpr int32_t TailleFichierNnue =
    8 + 4 + 2 * (NnueEntrees * NnueCachees + NnueCachees + 2 * NnueCachees) + 4;

// The feature of a piece seen from camp (0 white, 1 black): its colour
// (0 white, 1 black) as the camp's or the other's, its type 0..5 (pawn to
// king) and its square 0..63 (a1 = 0), turned upside down for black.
constexpr int32_t IndiceNnue(int32_t camp, int32_t couleur, int32_t type, int32_t carre) {
    return (couleur == camp ? 0 : 384) + type * 64 + (camp == 0 ? carre : carre ^ 56);
}
