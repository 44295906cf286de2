// The full protocol's options, one row each: the "uci" announcement, "setoption"
// and the README's table all follow from the rows.
#pragma once

#include <cstdint>
#include <string_view>

struct TSessionComplete;
struct TEtatUci;

enum class TGenreOption { Spin, Check, Bouton, Combo, Texte };

struct TOptionUci {
    std::string_view Nom;  // as announced; "setoption" matches it whatever the case
    TGenreOption Genre;
    std::string_view Defaut;   // the default as announced (spin, check, combo, string)
    int64_t Min, Max;          // spin bounds
    std::string_view Valeurs;  // combo: the choices, separated by blanks
    // Applies a value already checked against the row (n holds a spin's number,
    // or 1 and 0 for a check). Answers false when it could not be applied, after
    // saying why; the option then keeps its value.
    bool (*Appliquer)(TSessionComplete& s, std::string_view valeur, int64_t n);
    // A spin whose number out of its bounds is brought to the nearer bound and
    // said in an "info string", rather than refused.
    bool Borne = false;
};

// Every option, in the order of the announcement.
extern const TOptionUci OptionsUci[];
extern const int32_t NbOptionsUci;

// The rows' "option name ..." lines, written through the session's channel.
void AnnoncerOptions(TSessionComplete& s);

// "setoption name <id> [value <x>]": the row named, its value checked and applied;
// an unknown name or a bad value is said in an "info string".
void CommandeOption(TSessionComplete& s, std::string_view reste);

#ifdef SKARVOLIN_REGLAGE
// "spsa" (the tuning build): the modern search's tuned numbers as a tuner
// reads them, one line each: name, int, value, min, max, c_end, r_end (the
// step as the last perturbation, 0.002 as the last learning rate).
void AnnoncerParametres(TSessionComplete& s);
#endif

// Every option at its default (the session's tables keep their default size).
void OptionsParDefaut(TSessionComplete& s);

// The Elo the session plays at: UCI_Elo with UCI_LimitStrength, else that of a
// Skill Level below 20; 0 for full strength.
int32_t EloDuNiveau(const TEtatUci& u);
