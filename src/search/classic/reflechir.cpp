#include "search/classic/reflechir.h"

#include <algorithm>
#include <cstdlib>

#include "movegen/generation.h"
#include "platform/plateforme.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/classic/rapports.h"
#include "search/classic/recherche.h"
#include "search/scores.h"

namespace {

inline constexpr int32_t NbIterationsMax = 100;

bool EstDansListe(const TListeCoups& liste, const TCoupMemorise& c) {
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        if (e.Piece == c.Piece && e.Arrivee == c.Arrivee && e.Promotion == c.Promotion) return true;
    }
    return false;
}

}  // namespace

TResultatRecherche Rechercher(const TChercheur& ch, const TCanal& canal, const TLimites& limites,
                              const TDrapeaux* drapeaux) {
    TPosition& pos = ch.Position;
    TEtatRecherche& etat = ch.Etat;
    TResultatRecherche resultat{};
    // Nothing to search: no position, a game at the end of the per-ply arrays,
    // or no legal move (mate or stalemate).
    if (pos.Ply < 1 || pos.Ply >= PlyMaximum) return resultat;
    GenererCoups(pos);
    if (pos.ListeCoups[pos.Ply].NbCoups == 0) return resultat;

    // Step 1. The search's state. A ponder search has no budget until its hit.
    etat.Canal = &canal;
    etat.Drapeaux = drapeaux;
    etat.Limites = limites;
    etat.LimitesPonderhit = limites;
    if (limites.Ponder) etat.Limites.Mode = TModeTemps::SansChrono;
    etat.PlyRacine = pos.Ply;
    etat.TopDepart = etat.Horloge();
    etat.LimiteLignePrincipale = pos.Ply - 1;
    etat.LigneQuiescence = &etat.LigneQuiescenceStockage;
    etat.NbNoeuds = 0;
    etat.NbNoeudsPrecedents = 0;
    int16_t alpha = FenetreMin;
    int16_t beta = FenetreMax;
    // Step 2. The budget, counted from now.
    etat.TempsAlloue =
        etat.Limites.Mode == TModeTemps::SansChrono ? UINT32_MAX : etat.Limites.TempsAlloue;
    etat.TopChrono = etat.Horloge();
    int32_t profondeur = 0;
    TLigne& ligneRacine = resultat.LigneInterrompue;
    bool interrompue = false;

    // Step 3. Iterative deepening: the first iteration always runs to its end;
    // later ones start while the budget lasts.
    while (profondeur == 0 || TempsRestant(etat)) {
        // Step 3.1 A new iteration, one ply deeper.
        const uint32_t debutIteration = etat.Horloge();
        ++profondeur;
        ligneRacine.Longueur = 0;
        ++etat.LimiteLignePrincipale;
        etat.ProfondeurIteration = profondeur;
        etat.NbNoeudsPrecedents += etat.NbNoeuds;
        etat.NbNoeuds = 0;
        etat.ProfondeurSelective = 0;
        etat.RechercheActive = true;
        Rapporter(ch, PreparerRapport(ch, TGenreRapport::DebutIteration));
        // Step 3.2 The root search within the window.
        const int16_t s = AlphaBeta(ch, static_cast<int16_t>(profondeur), alpha, beta, ligneRacine);
        // Step 3.3 Stopped (clock, limit or a stop from outside): the iteration is
        // dropped and the search ends.
        if (!etat.RechercheActive) {
            interrompue = true;
            break;
        }
        // Step 3.4 The iteration's report.
        {
            TRapport r = PreparerRapport(ch, TGenreRapport::FinIteration);
            r.Score = s;
            r.Borne = s <= alpha ? BorneSuperieure : s >= beta ? BorneInferieure : BorneExacte;
            r.Ligne = &ligneRacine;
            Rapporter(ch, r);
        }
        // Step 3.5 A mate: play its first move now.
        if (EstMat(s)) {
            const TCoupLigne& c = ligneRacine.CoupsLigne[0];
            etat.LignePrincipale[etat.PlyRacine] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            resultat.LigneRetenue = ligneRacine;
            resultat.Score = s;
            resultat.ProfondeurLigne = profondeur;
            resultat.SelectiveLigne = etat.ProfondeurSelective;
            break;
        }
        if (s <= alpha || s >= beta) {
            // Step 3.6 The aspiration window failed: the full window, one ply deeper.
            alpha = FenetreMin;
            beta = FenetreMax;
        } else {
            // Step 3.7 Keep the line and centre the window on its score.
            ++etat.LimiteLignePrincipale;
            const int32_t longueur = std::min(ligneRacine.Longueur, NbPlies + 1 - etat.PlyRacine);
            for (int32_t k = 0; k < longueur; ++k) {
                const TCoupLigne& c = ligneRacine.CoupsLigne[k];
                etat.LignePrincipale[etat.PlyRacine + k] =
                    TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            }
            resultat.LigneRetenue = ligneRacine;
            resultat.Score = s;
            resultat.ProfondeurLigne = profondeur;
            resultat.SelectiveLigne = etat.ProfondeurSelective;
            alpha = static_cast<int16_t>(s - DemiFenetre);
            beta = static_cast<int16_t>(s + DemiFenetre);
        }
        // Step 3.8 The next iteration would not fit the budget, or passes a limit.
        PrendrePonderhit(etat);
        const TModeTemps mode = etat.Limites.Mode;
        if ((mode == TModeTemps::Partie || mode == TModeTemps::Essai) &&
            IterationTropLongue(mode, etat.Horloge(), debutIteration, etat.TopChrono,
                                etat.TempsAlloue))
            break;
        if (profondeur >= NbIterationsMax) break;
        if (etat.Limites.Profondeur > 0 && profondeur >= etat.Limites.Profondeur) break;
        if (etat.Limites.Noeuds != 0 &&
            etat.NbNoeudsPrecedents + etat.NbNoeuds >= etat.Limites.Noeuds)
            break;
    }
    if (!interrompue) ligneRacine.Longueur = 0;
    resultat.Bilan = TBilanRecherche{etat.NbNoeudsPrecedents + etat.NbNoeuds, profondeur};

    // Step 4. The move of the last kept iteration. The root list still holds the
    // legal moves; should that move not be one of them, the best-ordered legal
    // move of the last iteration is taken instead.
    TCoupMemorise coup = etat.LignePrincipale[etat.PlyRacine];
    const TListeCoups& racine = pos.ListeCoups[etat.PlyRacine];
    if (!EstDansListe(racine, coup)) {
        const TEntreeCoup& e = racine.Coups[racine.NbCoups];
        coup = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
    }
    resultat.Trouve = true;
    resultat.Coup =
        TCoupLigne{coup.Piece, coup.Arrivee, coup.Promotion, pos.Pieces[coup.Piece].Emplacement};
    const TCoupLigne& premier = resultat.LigneRetenue.CoupsLigne[0];
    if (resultat.LigneRetenue.Longueur == 0 || premier.Piece != coup.Piece ||
        premier.Arrivee != coup.Arrivee || premier.Promotion != coup.Promotion) {
        resultat.LigneRetenue.Longueur = 1;
        resultat.LigneRetenue.CoupsLigne[0] = resultat.Coup;
    }
    return resultat;
}

TLimites LimitesPlafonnees(const TSkarvolin& moteur, const TLimites& limites) {
    TLimites l = limites;
    if (moteur.ProfondeurLimite > 0)
        l.Profondeur = l.Profondeur > 0 ? std::min(l.Profondeur, moteur.ProfondeurLimite)
                                        : moteur.ProfondeurLimite;
    return l;
}

TTexteCoup Reflechir(TSkarvolin& moteur, const TCanal& canal, const TLimites& limites,
                     TBilanRecherche* bilan) {
    TTexteCoup texte;
    texte.Vider();
    const TResultatRecherche r =
        Rechercher(moteur.Chercheur(), canal, LimitesPlafonnees(moteur, limites));
    if (bilan != nullptr) *bilan = r.Bilan;
    if (!r.Trouve) return texte;
    // Step 5. Play the move.
    texte = TexteCoup(moteur.Position, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion);
    JouerCoup(moteur.Position, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion);
    return texte;
}
