// Strength levels of the modern search: from an Elo, how much the search may
// see (a node budget, so that a level plays alike at any clock) and how it
// picks its move (now and then a second-best one, by a draw seeded per game).
#pragma once

#include <cstdint>
#include <span>

#include "position/position.h"
#include "search/canal.h"
#include "search/modern/chercheur.h"
#include "search/modern/temps.h"
#include "search/resultat.h"

inline constexpr int32_t EloNiveauMin = 1000;
inline constexpr int32_t EloNiveauMax = 2600;
inline constexpr int32_t SkillMax = 20;  // Skill Level 20: full strength

// What a level allows the search.
struct TNiveau {
    int32_t Elo;
    uint64_t Noeuds;    // node budget of the main search
    int32_t ProfChoix;  // depth at which every root move is scored for the draw
    int32_t Bruit;      // cp: the draw adds 0..Bruit to each move's score
    int32_t PerteMax;   // cp: a move scored this far below the best is never drawn
    // A row's strength as its matches against Stockfish measured it, on the
    // same scale, and Stockfish's UCI_Elo in them; 0 between the rows.
    int32_t Mesure;
    int32_t Adversaire;
};

// The calibration's rows, from EloNiveauMin to EloNiveauMax: the levels measured
// (the top row is the full strength).
std::span<const TNiveau> CalibrageNiveaux();

// The level of an Elo (clamped to EloNiveauMin..EloNiveauMax), interpolated in
// the calibration table of niveau.cpp; a row's own Elo gives the row, its
// measure included.
TNiveau NiveauDeElo(int32_t elo);

// Skill Level 0..19 as an Elo of the same scale (20 is full strength).
int32_t EloDeSkill(int32_t skill);

// The seed of the next game: a new draw from the old seed and a tick count.
uint64_t GraineSuivante(uint64_t graine, uint64_t ticks);

// How long a person would think over this move with this clock, in ms from the
// start of the search: the clock's soft bound stretched or shrunk by the
// position's difficulty and a draw of the game's seed, never past the hard
// bound; 0 for a search that is not on the clock (depth, nodes, mate, movetime,
// analysis, ponder).
int64_t TempsHumain(TPosition& pos, const TDemande& demande, const TBudgetModerne& budget,
                    uint64_t graine);

// Searches as the level plays: the main search within the level's node budget
// (and the request's own limits), then, unless it was stopped, a draw among the
// root moves scored at the level's choice depth, seeded by graine and the
// position; the move drawn is searched again and kept only when it loses less
// than PerteMax by the main search's reckoning. Same seed, same position and
// same tables: same move. On the clock with tempsHumain, the move is given once
// TempsHumain has passed, or as soon as the search is stopped; without it, as
// soon as it is known.
TResultatRecherche RechercherNiveau(TChercheurModerne& c, TPosition& pos, const TCanal& canal,
                                    const TDemande& demande, const TNiveau& niveau, uint64_t graine,
                                    bool tempsHumain);
