// Helpers shared by the search tests: an engine object per test, positions from
// FEN or from move lists, and move lookup in the current list.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/coups.h"
#include "position/fen.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"
#include "search/canal.h"
#include "search/classic/moteur.h"

namespace recherche_test {

// The search reports of a test go nowhere.
inline const TCanal& SortieMuette = CanalMuet;

struct TMoteur {
    TSkarvolin* m = CreerSkarvolin();
    TMoteur() = default;
    TMoteur(const TMoteur&) = delete;
    TMoteur& operator=(const TMoteur&) = delete;
    ~TMoteur() { DetruireSkarvolin(m); }
};

// A new game followed by the moves of the list, each checked by the rules.
inline void JouerListe(TSkarvolin& m, std::string_view coups) {
    NouvellePartie(m);
    ASSERT_EQ("", JouerCoupsTexte(m.Position, coups));
}

// The tables emptied, then the position of the FEN.
inline void ChargerPosition(TSkarvolin& m, std::string_view fen) {
    ViderTables(m.Tables);
    ASSERT_EQ("", ChargerFen(m.Position, fen)) << fen;
}

// The move of the text as the search remembers it: piece number, target, promotion.
inline TCoupMemorise Coup(const TPosition& pos, std::string_view texte) {
    int32_t promotion = AucunePromotion;
    if (texte.size() == 5)
        promotion = static_cast<int32_t>(std::string_view("..nbrq").find(texte[4]));
    return TCoupMemorise{pos.Echiquier[TexteVersCase(texte.substr(0, 2))],
                         TexteVersCase(texte.substr(2, 2)), promotion};
}

inline constexpr TCoupMemorise AucunCoup{-1, -1, -1};

// Index in ListeCoups[Ply] of the move of the text, 0 when absent.
inline int32_t IndexCoup(const TPosition& pos, std::string_view texte) {
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        if (TexteCoup(pos, pos.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion).Vue() == texte)
            return i;
    }
    return 0;
}

// The text of every move of ListeCoups[Ply], from its first entry to its last.
inline std::string TexteListe(const TPosition& pos) {
    std::string texte;
    const TListeCoups& liste = pos.ListeCoups[pos.Ply];
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& e = liste.Coups[i];
        if (i > 1) texte += ' ';
        texte += TexteCoup(pos, pos.Pieces[e.Piece].Emplacement, e.Arrivee, e.Promotion).Vue();
    }
    return texte;
}

// True when the move text is one of the legal moves of the position.
inline bool EstLegal(TPosition& pos, std::string_view texte) {
    GenererCoups(pos);
    return IndexCoup(pos, texte) != 0;
}

}  // namespace recherche_test
