// The piece-square tables of the evaluation. They sit with the position: each
// ply keeps their sum over each side's pieces up to date (TBitboards).
#pragma once

#include "position/position.h"

// White's tables as a player reads them: rank 8 first, files a to h.
using TDiagramme = int32_t[8][8];

inline constexpr TDiagramme DiagrammePion = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {70, 70, 70, 70, 70, 70, 70, 70},
    {10, 10, 10, 30, 30, 10, 10, 10}, {6, 6, 6, 16, 16, 6, 6, 6},
    {3, 3, 3, 13, 13, 3, 3, 3},       {1, 1, 1, 10, 10, 1, 1, 1},
    {0, 0, 0, -12, -12, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 0, 0},
};
inline constexpr TDiagramme DiagrammeCavalier = {
    {-60, -29, -29, -29, -29, -29, -29, -60}, {-30, -24, -10, -10, -10, -10, -24, -30},
    {-30, -6, -6, -6, -6, -6, -6, -30},       {-30, -6, -2, 0, 0, -2, -6, -30},
    {-30, -6, -2, 0, 0, -2, -6, -30},         {-30, -6, -6, -6, -6, -6, -6, -30},
    {-30, -24, -10, -10, -10, -10, -24, -30}, {-60, -29, -29, -29, -29, -29, -29, -60},
};
inline constexpr TDiagramme DiagrammeFou = {
    {0, -20, -10, -5, -5, -10, -20, 0}, {-20, 8, 5, 8, 8, 5, 8, -20},
    {-10, 8, 12, 14, 14, 12, 8, -10},   {-5, 8, 16, 14, 14, 16, 8, -50},
    {-5, 8, 16, 14, 14, 16, 8, -50},    {-10, 8, 12, 14, 14, 12, 8, -10},
    {-20, 8, 5, 8, 8, 5, 8, -20},       {0, -20, -10, -5, -5, -10, -20, 0},
};
inline constexpr TDiagramme DiagrammeTour = {
    {0, 0, 0, 0, 0, 0, 0, 0},   {10, 10, 10, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0, 0, 0},
    {-5, 0, 0, 0, 0, 0, 0, -5}, {0, 0, 4, 5, 5, 4, 0, 0},
};
inline constexpr TDiagramme DiagrammeDame = {
    {-20, -20, 0, 0, 0, 0, -20, -20}, {-20, 0, 8, 8, 8, 8, 0, -20},     {0, 8, 8, 12, 12, 8, 8, 0},
    {0, 8, 12, 16, 16, 12, 8, 0},     {0, 8, 12, 16, 16, 12, 8, 0},     {0, 8, 8, 12, 12, 8, 8, 0},
    {-20, 0, 8, 8, 8, 8, 0, -20},     {-20, -20, 0, 0, 0, 0, -20, -20},
};

struct TTablePositions {
    int32_t V[7][3][65];  // [type][side][square]
};

// Black's table of every type is white's mirrored top to bottom; kings are 0.
constexpr TTablePositions ConstruireTablePositions() {
    TTablePositions t{};
    const TDiagramme* diagrammes[5] = {&DiagrammePion, &DiagrammeCavalier, &DiagrammeFou,
                                       &DiagrammeTour, &DiagrammeDame};
    for (int32_t type = 1; type <= 5; ++type)
        for (int32_t c = 1; c <= 64; ++c) {
            const int32_t f = Colonne(c);
            const int32_t r = Rangee(c);
            t.V[type][Blanc][c] = (*diagrammes[type - 1])[8 - r][f - 1];
            t.V[type][Noir][c] = (*diagrammes[type - 1])[r - 1][f - 1];
        }
    return t;
}

inline constexpr TTablePositions TableDesPositions = ConstruireTablePositions();
