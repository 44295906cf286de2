// The full protocol's report lines: "info depth ... pv ..." at the end of every
// iteration and for a new best move, currmove and periodic lines after the first
// second, and the last report with the bestmove.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/canal.h"
#include "search/classic/reflechir.h"

// The fields of the last search line written that the last report would repeat
// (the last report counts every node searched: a line of fewer nodes is not it).
struct TDerniereLigneUci {
    bool Ecrite;  // none yet in this search
    int32_t Profondeur;
    int32_t Score;
    uint8_t Borne;
    int32_t IndiceLigne;
    uint64_t Noeuds;
    TLigne Pv;
};

// What the writer remembers during one search.
struct TRedacteurUci {
    TPosition* Copie;            // the root position, on which every line is checked
    uint32_t DernierPeriodique;  // time of the last periodic report, ms since the start
    TTexteCoup DernierMeilleur;  // first move of the last line reported
    int32_t ScoreRetenu;         // score and depth of the last iteration kept
    int32_t ProfondeurRetenue;
    int32_t ScoreInterrompu;  // score and depth of the best move of the iteration under way
    int32_t ProfondeurInterrompue;
    int32_t ProfondeurSelective;  // deepest quiescence ply of the last report
    uint64_t Remplissage;         // table fill of the last report
    bool PlusieursLignes;         // MultiPV lines were reported: the last report is line 1
    bool AvecChances;             // UCI_ShowWDL: "wdl W D L" after every score
    int32_t Materiel;             // the root's material, the phase of those chances
    bool Chess960;                // UCI_Chess960: castling written as the king taking its rook
    TDerniereLigneUci Derniere;   // the last search line: the last report is not sent twice
};

// A new search of the position: the writer's copy of the root, nothing reported yet;
// chances: every score followed by its win/draw/loss chances; chess960: castling
// written as the king taking its rook (e1h1).
void DebuterRecherche(TRedacteurUci& redacteur, const TPosition& racine, bool chances,
                      bool chess960 = false);

// Writes the lines of one report through canal.
void EcrireRapportUci(TRedacteurUci& redacteur, const TRapport& r, const TCanal& canal);

// The last report and the bestmove: the best line of an iteration cut short if it
// has one, else the last whole iteration's; its legal part gives the move, its
// score, and the ponder move. temps is the whole search's time in ms.
void EcrireFinRecherche(TRedacteurUci& redacteur, const TResultatRecherche& resultat,
                        uint32_t temps, const TCanal& canal);

// The answer of a root without a legal move: its score (mated, or stalemate),
// then "bestmove 0000".
void EcrireFinSansCoup(const TRedacteurUci& redacteur, const TCanal& canal);
