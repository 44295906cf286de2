#include "commands/go.h"

#include "position/coups.h"
#include "position/notation.h"
#include "position/nouvelle_partie.h"
#include "position/validation.h"
#include "search/classic/reflechir.h"

namespace {

inline bool EstBlancOuControle(char c) {
    return static_cast<unsigned char>(c) < 33;
}

// Writes "bestmove" for the move found, remembering it in the game's moves; the
// null move "0000" when there was nothing to play.
void RepondreCoup(TSkarvolin& moteur, const TTexteCoup& coup, const TCanal& canal) {
    if (coup.EstVide()) {
        canal.Ecrire("bestmove 0000");
        return;
    }
    moteur.DerniereChaineMouvement.Ajouter(coup.Vue());
    moteur.DerniereChaineMouvement.Ajouter(' ');
    TTexte<16> ligne;
    ligne.Affecter("bestmove ");
    ligne.Ajouter(coup.Vue());
    canal.Ecrire(ligne.Vue());
}

}  // namespace

void CommandeGo(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal) {
    // 1. The clocks; every other parameter of "go" is not read.
    moteur.TempsBlanc = ValeurEntiere(ligne, "wtime", 1000);
    moteur.TempsNoir = ValeurEntiere(ligne, "btime", 1000);
    moteur.IncrementBlanc = ValeurEntiere(ligne, "winc", 0);
    moteur.IncrementNoir = ValeurEntiere(ligne, "binc", 0);
    // 2. The search writes its reports and plays its move.
    const TTexteCoup coup =
        Reflechir(moteur, canal, LimitesPartie(moteur.Pendules(), moteur.Position.Trait));
    // 3. The move remembered and answered.
    RepondreCoup(moteur, coup, canal);
}

void CommandeTest(TSkarvolin& moteur, const TCanal& canal) {
    // 1. The lines an interface would have sent.
    canal.Ecrire("uci");
    canal.Ecrire("ucinewgame");
    // 2. A new game.
    NouvellePartie(moteur);
    // 3. 1.e4, shown as an interface would send it.
    canal.Ecrire("position moves e2e4");
    // 4. The move is played but not remembered in DerniereChaineMouvement.
    VerifierCoup(moteur.Position, TexteVersCase("e2"), TexteVersCase("e4"), AucunePromotion);
    // 5. The search asked for.
    canal.Ecrire("go");
    // 6. Fixed clocks: one second each and ten seconds of increment.
    moteur.TempsBlanc = 1000;
    moteur.TempsNoir = 1000;
    moteur.IncrementBlanc = 10000;
    moteur.IncrementNoir = 10000;
    // 7. The search, with the plain budget.
    const TTexteCoup coup =
        Reflechir(moteur, canal, LimitesEssai(moteur.Pendules(), moteur.Position.Trait));
    // 8. The move remembered and answered.
    RepondreCoup(moteur, coup, canal);
}

std::string ExtraireValeur(std::string_view ligne, std::string_view mot) {
    // 1. The first occurrence, even inside a longer word.
    const size_t position = ligne.find(mot);
    if (position == std::string_view::npos) return std::string();
    // 2. What follows, trimmed of bytes below 33 at both ends.
    std::string_view reste = ligne.substr(position + mot.size());
    while (!reste.empty() && EstBlancOuControle(reste.front())) reste.remove_prefix(1);
    while (!reste.empty() && EstBlancOuControle(reste.back())) reste.remove_suffix(1);
    // 3. Up to the first blank.
    return std::string(reste.substr(0, reste.find(' ')));
}

int32_t ValeurEntiere(std::string_view ligne, std::string_view mot, int32_t defaut) {
    const std::string texte = ExtraireValeur(ligne, mot);
    size_t i = 0;
    bool negatif = false;
    if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) {
        negatif = texte[i] == '-';
        ++i;
    }
    if (i == texte.size()) return defaut;  // empty, or a sign alone
    int64_t valeur = 0;
    for (; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c < '0' || c > '9') return defaut;
        valeur = valeur * 10 + (c - '0');
        if (valeur > int64_t{INT32_MAX} + 1) return defaut;  // out of range, whatever follows
    }
    if (negatif) valeur = -valeur;
    if (valeur < INT32_MIN || valeur > INT32_MAX) return defaut;
    return static_cast<int32_t>(valeur);
}
