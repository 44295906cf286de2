#include "search/reflechir.h"

#include <algorithm>
#include <cstdlib>

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/rapports.h"
#include "search/recherche.h"

namespace {

inline constexpr int32_t NbIterationsMax = 100;

struct THorlogePartie {
    int64_t Propre;      // T, own time
    int64_t Increment;   // I, own increment
    int64_t Adversaire;  // O, the opponent's time
};

THorlogePartie LitHorloge(const TSkarvolin& m) {
    if (m.Trait == Noir) return THorlogePartie{m.TempsNoir, m.IncrementNoir, m.TempsBlanc};
    return THorlogePartie{m.TempsBlanc, m.IncrementBlanc, m.TempsNoir};
}

// The plain budget, in 64 bits: a tenth of the own time plus the increment, half
// of any lead on the opponent's clock, less 300 ms.
int64_t BudgetBrut(const THorlogePartie& h) {
    int64_t b = h.Propre / 10 + h.Increment;
    if (h.Propre > h.Adversaire) b += (h.Propre - h.Adversaire) / 2;
    return b - 300;
}

// True when the iteration played right now must be the last one because of the
// time it took: 7 x D > R, with R the time left of the budget.
bool IterationTropLongue(const TSkarvolin& m, TModeTemps mode, uint32_t debutIteration) {
    const uint32_t maintenant = m.Horloge();
    const uint32_t duree = maintenant - debutIteration;
    const uint32_t consomme = maintenant - m.TopChrono;
    if (mode == TModeTemps::Essai) {
        const auto reste = static_cast<int32_t>(m.TempsAlloue - consomme);
        return 7 * static_cast<int64_t>(static_cast<int32_t>(duree)) > reste;
    }
    const int64_t reste = static_cast<int64_t>(m.TempsAlloue) - static_cast<int64_t>(consomme);
    return 7 * static_cast<int64_t>(duree) > reste;
}

bool EstDansListe(const TListeCoups& liste, const TCoupMemorise& c) {
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        if (e.Piece == c.Piece && e.Arrivee == c.Arrivee && e.Promotion == c.Promotion) return true;
    }
    return false;
}

TLimites LimitesDe(TModeTemps mode, uint32_t tempsAlloue) {
    TLimites l{};
    l.Mode = mode;
    l.TempsAlloue = tempsAlloue;
    return l;
}

}  // namespace

int64_t CalculeTempsAlloue(const TSkarvolin& m) {
    const THorlogePartie h = LitHorloge(m);
    return std::max<int64_t>(std::min<int64_t>(BudgetBrut(h), h.Propre / 2), 0);
}

int32_t CalculeTempsAlloueSimple(const TSkarvolin& m) {
    // The plain formula worked out in 64 bits, given back as its 32-bit image.
    return static_cast<int32_t>(BudgetBrut(LitHorloge(m)));
}

TLimites LimitesPartie(const TSkarvolin& m) {
    return LimitesDe(TModeTemps::Partie, static_cast<uint32_t>(CalculeTempsAlloue(m)));
}

TLimites LimitesEssai(const TSkarvolin& m) {
    return LimitesDe(TModeTemps::Essai, static_cast<uint32_t>(CalculeTempsAlloueSimple(m)));
}

TLimites LimitesSansChrono() {
    return LimitesDe(TModeTemps::SansChrono, UINT32_MAX);
}

TResultatRecherche Rechercher(TSkarvolin& m, const TCanal& canal, const TLimites& limites) {
    TResultatRecherche resultat{};
    // Nothing to search: no position, a game at the end of the per-ply arrays,
    // or no legal move (mate or stalemate).
    if (m.Ply < 1 || m.Ply >= PlyMaximum) return resultat;
    GenererCoups(m);
    if (m.ListeCoups[m.Ply].NbCoups == 0) return resultat;

    // Step 1. The search's state.
    m.Canal = &canal;
    m.Limites = limites;
    m.PlyRacine = m.Ply;
    m.TopDepart = m.Horloge();
    m.LimiteLignePrincipale = m.Ply - 1;
    m.LigneQuiescence = &m.LigneQuiescenceStockage;
    m.NbNoeuds = 0;
    m.NbNoeudsPrecedents = 0;
    int16_t alpha = FenetreMin;
    int16_t beta = FenetreMax;
    // Step 2. The budget, counted from now.
    m.TempsAlloue = limites.Mode == TModeTemps::SansChrono ? UINT32_MAX : limites.TempsAlloue;
    m.TopChrono = m.Horloge();
    int32_t profondeur = 0;
    TLigne& ligneRacine = resultat.LigneInterrompue;
    bool interrompue = false;

    // Step 3. Iterative deepening: the first iteration always runs to its end;
    // later ones start while the budget lasts.
    while (profondeur == 0 || TempsRestant(m)) {
        // Step 3.1 A new iteration, one ply deeper.
        const uint32_t debutIteration = m.Horloge();
        ++profondeur;
        ligneRacine.Longueur = 0;
        ++m.LimiteLignePrincipale;
        m.TexteMeilleureLigne.Vider();
        m.ProfondeurIteration = profondeur;
        m.NbNoeudsPrecedents += m.NbNoeuds;
        m.NbNoeuds = 0;
        m.ProfondeurSelective = 0;
        m.RechercheActive = true;
        // Step 3.2 The root search within the window.
        const int16_t s = AlphaBeta(m, static_cast<int16_t>(profondeur), alpha, beta, ligneRacine);
        // Step 3.6 Stopped (clock, limit or a stop from outside): the iteration is
        // dropped and the search ends.
        if (!m.RechercheActive) {
            interrompue = true;
            break;
        }
        {
            TRapport r = PreparerRapport(m, TGenreRapport::FinIteration);
            r.Score = s;
            r.Borne = s <= alpha ? BorneSuperieure : s >= beta ? BorneInferieure : BorneExacte;
            r.Ligne = &ligneRacine;
            Rapporter(m, r);
        }
        // Step 3.3 A mate: play its first move now.
        if (std::abs(s) > SeuilMat) {
            const TCoupLigne& c = ligneRacine.CoupsLigne[0];
            m.LignePrincipale[m.PlyRacine] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            resultat.LigneRetenue = ligneRacine;
            break;
        }
        if (s <= alpha || s >= beta) {
            // Step 3.4 The aspiration window failed: the full window, one ply deeper.
            alpha = FenetreMin;
            beta = FenetreMax;
        } else {
            // Step 3.5 Keep the line and centre the window on its score.
            ++m.LimiteLignePrincipale;
            const int32_t longueur = std::min(ligneRacine.Longueur, NbPlies + 1 - m.PlyRacine);
            for (int32_t k = 0; k < longueur; ++k) {
                const TCoupLigne& c = ligneRacine.CoupsLigne[k];
                m.LignePrincipale[m.PlyRacine + k] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            }
            resultat.LigneRetenue = ligneRacine;
            alpha = static_cast<int16_t>(s - DemiFenetre);
            beta = static_cast<int16_t>(s + DemiFenetre);
        }
        // Step 3.7 The next iteration would not fit the budget, or passes a limit.
        const TModeTemps mode = m.Limites.Mode;  // a ponder hit may change it during the search
        if ((mode == TModeTemps::Partie || mode == TModeTemps::Essai) &&
            IterationTropLongue(m, mode, debutIteration))
            break;
        if (profondeur >= NbIterationsMax) break;
        if (m.ProfondeurLimite > 0 && profondeur >= m.ProfondeurLimite) break;
        if (m.Limites.Profondeur > 0 && profondeur >= m.Limites.Profondeur) break;
        if (m.Limites.Noeuds != 0 && m.NbNoeudsPrecedents + m.NbNoeuds >= m.Limites.Noeuds) break;
    }
    if (!interrompue) ligneRacine.Longueur = 0;
    resultat.Bilan = TBilanRecherche{m.NbNoeudsPrecedents + m.NbNoeuds, profondeur};

    // Step 4. The move of the last kept iteration. The root list still holds the
    // legal moves; should that move not be one of them, the best-ordered legal
    // move of the last iteration is taken instead.
    TCoupMemorise coup = m.LignePrincipale[m.PlyRacine];
    const TListeCoups& racine = m.ListeCoups[m.PlyRacine];
    if (!EstDansListe(racine, coup)) {
        const TEntreeCoup& e = racine.Coups[racine.NbCoups];
        coup = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
    }
    resultat.Trouve = true;
    resultat.Coup =
        TCoupLigne{coup.Piece, coup.Arrivee, coup.Promotion, m.Pieces[coup.Piece].Emplacement};
    const TCoupLigne& premier = resultat.LigneRetenue.CoupsLigne[0];
    if (resultat.LigneRetenue.Longueur == 0 || premier.Piece != coup.Piece ||
        premier.Arrivee != coup.Arrivee || premier.Promotion != coup.Promotion) {
        resultat.LigneRetenue.Longueur = 1;
        resultat.LigneRetenue.CoupsLigne[0] = resultat.Coup;
    }
    return resultat;
}

TTexteCoup Reflechir(TSkarvolin& m, const TCanal& canal, const TLimites& limites,
                     TBilanRecherche* bilan) {
    TTexteCoup texte;
    texte.Vider();
    const TResultatRecherche r = Rechercher(m, canal, limites);
    if (bilan != nullptr) *bilan = r.Bilan;
    if (!r.Trouve) return texte;
    // Step 4 (end). Play the move.
    texte = TexteCoup(m, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion);
    JouerCoup(m, r.Coup.Depart, r.Coup.Arrivee, r.Coup.Promotion);
    return texte;
}
