#include "search/reflechir.h"

#include <algorithm>
#include <cstdlib>

#include "movegen/generation.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/recherche.h"

namespace {

inline constexpr int32_t NbIterationsMax = 100;
inline constexpr int32_t DemiFenetre = 40;

struct THorloge {
    int64_t Propre;      // T, own time
    int64_t Increment;   // I, own increment
    int64_t Adversaire;  // O, the opponent's time
};

THorloge LitHorloge(const TSkarvolin& m) {
    if (m.Trait == Noir) return THorloge{m.TempsNoir, m.IncrementNoir, m.TempsBlanc};
    return THorloge{m.TempsBlanc, m.IncrementBlanc, m.TempsNoir};
}

// Steps 1 to 3 of the budget, in 64 bits.
int64_t BudgetBrut(const THorloge& h) {
    int64_t b = h.Propre / 10 + h.Increment;
    if (h.Propre > h.Adversaire) b += (h.Propre - h.Adversaire) / 2;
    return b - 300;
}

// True when the iteration played right now must be the last one because of the
// time it took: 7 x D > R, with R the time left of the budget.
bool IterationTropLongue(const TSkarvolin& m, TModeTemps mode, uint32_t debutIteration) {
    const uint32_t maintenant = PlateformeTicks();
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

}  // namespace

int64_t CalculeTempsAlloue(const TSkarvolin& m) {
    const THorloge h = LitHorloge(m);
    return std::max<int64_t>(std::min<int64_t>(BudgetBrut(h), h.Propre / 2), 0);
}

int32_t CalculeTempsAlloueSimple(const TSkarvolin& m) {
    // The plain formula worked out in 64 bits, given back as its 32-bit image.
    return static_cast<int32_t>(BudgetBrut(LitHorloge(m)));
}

TTexteCoup Reflechir(TSkarvolin& m, TPoignee sortie, TModeTemps mode, TBilanRecherche* bilan) {
    TTexteCoup texte;
    texte.Vider();
    if (bilan != nullptr) *bilan = TBilanRecherche{0, 0};
    // Nothing to search: no position, a game at the end of the per-ply arrays,
    // or no legal move (mate or stalemate).
    if (m.Ply < 1 || m.Ply >= PlyMaximum) return texte;
    GenererCoups(m);
    if (m.ListeCoups[m.Ply].NbCoups == 0) return texte;

    // 1.
    m.Sortie = sortie;
    m.PlyRacine = m.Ply;
    m.TopDepart = PlateformeTicks();
    m.LimiteLignePrincipale = m.Ply - 1;
    m.LigneQuiescence = &m.LigneQuiescenceStockage;
    int16_t alpha = -32767;
    int16_t beta = 32767;
    // 2.
    switch (mode) {
        case TModeTemps::Partie:
            m.TempsAlloue = static_cast<uint32_t>(CalculeTempsAlloue(m));
            break;
        case TModeTemps::Essai:
            m.TempsAlloue = static_cast<uint32_t>(CalculeTempsAlloueSimple(m));
            break;
        case TModeTemps::SansChrono:
            m.TempsAlloue = UINT32_MAX;
            break;
    }
    m.TopChrono = PlateformeTicks();
    int32_t profondeur = 0;
    TLigne ligneRacine{};

    // 3. The first iteration always runs to its end; later ones start while the
    // budget lasts.
    while (profondeur == 0 || TempsRestant(m)) {
        // 3.1
        const uint32_t debutIteration = PlateformeTicks();
        ++profondeur;
        ligneRacine.Longueur = 0;
        ++m.LimiteLignePrincipale;
        m.TexteMeilleureLigne.Vider();
        m.ProfondeurIteration = profondeur;
        m.NbNoeuds = 0;
        m.ProfondeurSelective = 0;
        m.RechercheActive = true;
        // 3.2
        const int16_t s = AlphaBeta(m, static_cast<int16_t>(profondeur), alpha, beta, ligneRacine);
        if (bilan != nullptr) {
            bilan->NbNoeudsTotal += m.NbNoeuds;
            bilan->Profondeur = profondeur;
        }
        // 3.6 Stopped by the clock: the iteration is dropped and the search ends.
        if (!m.RechercheActive) break;
        // 3.3 A mate: play its first move now.
        if (std::abs(s) > 14500) {
            const TCoupLigne& c = ligneRacine.CoupsLigne[0];
            m.LignePrincipale[m.PlyRacine] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            break;
        }
        if (s <= alpha || s >= beta) {
            // 3.4 The aspiration window failed: the full window, one ply deeper.
            alpha = -32767;
            beta = 32767;
        } else {
            // 3.5 Keep the line and centre the window on its score.
            ++m.LimiteLignePrincipale;
            const int32_t longueur = std::min(ligneRacine.Longueur, NbPlies + 1 - m.PlyRacine);
            for (int32_t k = 0; k < longueur; ++k) {
                const TCoupLigne& c = ligneRacine.CoupsLigne[k];
                m.LignePrincipale[m.PlyRacine + k] = TCoupMemorise{c.Piece, c.Arrivee, c.Promotion};
            }
            alpha = static_cast<int16_t>(s - DemiFenetre);
            beta = static_cast<int16_t>(s + DemiFenetre);
        }
        // 3.7 The next iteration would not fit.
        if (mode != TModeTemps::SansChrono && IterationTropLongue(m, mode, debutIteration)) break;
        if (profondeur >= NbIterationsMax) break;
        if (m.ProfondeurLimite > 0 && profondeur >= m.ProfondeurLimite) break;
    }

    // 4. Play the move of the last kept iteration. The root list still holds the
    // legal moves; should that move not be one of them, the best-ordered legal
    // move of the last iteration is played instead.
    TCoupMemorise coup = m.LignePrincipale[m.PlyRacine];
    const TListeCoups& racine = m.ListeCoups[m.PlyRacine];
    if (!EstDansListe(racine, coup)) {
        const TEntreeCoup& e = racine.Coups[racine.NbCoups];
        coup = TCoupMemorise{e.Piece, e.Arrivee, e.Promotion};
    }
    const int32_t depart = m.Pieces[coup.Piece].Emplacement;
    texte = TexteCoup(m, depart, coup.Arrivee, coup.Promotion);
    JouerCoup(m, depart, coup.Arrivee, coup.Promotion);
    return texte;
}
