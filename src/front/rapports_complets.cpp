#include "front/rapports_complets.h"

#include "front/mots.h"
#include "front/texte_score.h"
#include "movegen/coups_legaux.h"
#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coups.h"
#include "position/notation.h"
#include "search/canal.h"
#include "search/chances.h"
#include "search/scores.h"

namespace {

inline constexpr int32_t LongueurLigneMaxUci = 1024;  // a pv of 101 moves and the fields
inline constexpr uint32_t IntervalleRapports =
    1000;  // ms: currmove lines from then on, periodic lines as often

// The fields of a search line: depth, selective depth, score and its bound, nodes,
// nps, table fill, time, and the legal part of the line as the pv.
struct TLigneInfo {
    int32_t Profondeur;
    int32_t ProfondeurSelective;
    int32_t Score;
    uint8_t Borne;
    int32_t IndiceLigne;  // multipv, 0 for none
    uint64_t Noeuds;
    uint64_t Remplissage;
    uint32_t Temps;
};

// The text of move k of a legal line. Castling reads the board: with Chess960
// notation the moves before it are made on the copy, then taken back.
TTexteCoup TexteCoupEcrit(const TRedacteurUci& redacteur, const TLigne& legale, int32_t k) {
    TPosition& copie = *redacteur.Copie;
    const TCoupLigne& c = legale.CoupsLigne[k];
    if (!redacteur.Chess960 && copie.RoqueSurTour == 0)
        return TexteCoup(copie, c.Depart, c.Arrivee, c.Promotion);
    for (int32_t i = 0; i < k; ++i) {
        const TCoupLigne& d = legale.CoupsLigne[i];
        JouerCoup(copie, d.Depart, d.Arrivee, d.Promotion);
    }
    const TTexteCoup texte =
        TexteCoupUci(copie, c.Depart, c.Arrivee, c.Promotion, redacteur.Chess960);
    for (int32_t i = 0; i < k; ++i) AnnulerCoup(copie);
    return texte;
}

// A root move's text from the search (currmove), castling as the notation writes it.
TTexteCoup TexteRacineEcrit(const TRedacteurUci& redacteur, std::string_view texte) {
    TTexteCoup t;
    t.Affecter(texte);
    const TPosition& copie = *redacteur.Copie;
    if (!redacteur.Chess960 && copie.RoqueSurTour == 0) return t;
    if (texte.size() < 4) return t;
    const int32_t de = TexteVersCase(texte.substr(0, 2)), vers = TexteVersCase(texte.substr(2, 2));
    if (de == AucuneCase || vers == AucuneCase) return t;
    return TexteCoupUci(copie, de, vers, AucunePromotion, redacteur.Chess960);
}

// Whether a line says what the last search line said: the same depth, line,
// score, bound, moves and nodes (the time and what follows from it aside).
bool RepeteDerniere(const TDerniereLigneUci& d, const TLigneInfo& info, const TLigne& legale) {
    if (!d.Ecrite || d.Profondeur != info.Profondeur || d.Score != info.Score ||
        d.Borne != info.Borne || d.IndiceLigne != info.IndiceLigne || d.Noeuds != info.Noeuds ||
        d.Pv.Longueur != legale.Longueur)
        return false;
    for (int32_t k = 0; k < legale.Longueur; ++k) {
        const TCoupLigne &a = d.Pv.CoupsLigne[k], &b = legale.CoupsLigne[k];
        if (a.Depart != b.Depart || a.Arrivee != b.Arrivee || a.Promotion != b.Promotion)
            return false;
    }
    return true;
}

void EcrireInfo(const TRedacteurUci& redacteur, const TLigneInfo& info, const TLigne& legale,
                const TCanal& canal) {
    TTexte<LongueurLigneMaxUci> t;
    t.Affecter("info depth ");
    t.AjouterNombre(info.Profondeur);
    AjouterChamp(t, " seldepth ", info.ProfondeurSelective);
    if (info.IndiceLigne > 0) AjouterChamp(t, " multipv ", info.IndiceLigne);
    AjouterScoreUci(t, info.Score);
    if (info.Borne == BorneInferieure) t.Ajouter(" lowerbound");
    if (info.Borne == BorneSuperieure) t.Ajouter(" upperbound");
    if (redacteur.AvecChances) {
        const TChances c = ChancesDuScore(info.Score, redacteur.Materiel);
        t.Ajouter(" wdl ");
        t.AjouterNombre(c.Gain);
        t.Ajouter(' ');
        t.AjouterNombre(c.Nulle);
        t.Ajouter(' ');
        t.AjouterNombre(c.Perte);
    }
    AjouterChamp(t, " nodes ", info.Noeuds);
    AjouterChamp(t, " nps ", NoeudsParSeconde(info.Noeuds, info.Temps));
    AjouterChamp(t, " hashfull ", info.Remplissage);
    AjouterChamp(t, " time ", info.Temps);
    if (legale.Longueur > 0) {
        t.Ajouter(" pv");
        for (int32_t k = 0; k < legale.Longueur; ++k) {
            t.Ajouter(' ');
            t.Ajouter(TexteCoupEcrit(redacteur, legale, k).Vue());
        }
    }
    canal.Ecrire(t.Vue());
}

// "info depth ... pv ...": the line's legal part, a bound when the score is one.
// (TexteCoupEcrit is above EcrireInfo.)
void EcrireLigneRecherche(TRedacteurUci& redacteur, const TRapport& r, bool avecLigne,
                          const TCanal& canal) {
    TLigne legale;
    legale.Longueur = 0;
    if (avecLigne) LigneLegale(*redacteur.Copie, *r.Ligne, legale);
    const TLigneInfo info{r.Profondeur,  r.ProfondeurSelective, r.Score,       r.Borne,
                          r.IndiceLigne, r.NoeudsTotal,         r.Remplissage, r.Temps};
    EcrireInfo(redacteur, info, legale, canal);
    TDerniereLigneUci& d = redacteur.Derniere;
    d = TDerniereLigneUci{true,        info.Profondeur, info.Score, info.Borne, info.IndiceLigne,
                          info.Noeuds, legale};
    if (r.IndiceLigne > 0) redacteur.PlusieursLignes = true;
    if (legale.Longueur > 0 && r.IndiceLigne <= 1) {
        redacteur.DernierMeilleur = TexteCoupEcrit(redacteur, legale, 0);
    }
}

}  // namespace

void DebuterRecherche(TRedacteurUci& redacteur, const TPosition& racine, bool chances,
                      bool chess960) {
    CopierPosition(*redacteur.Copie, racine);
    redacteur.AvecChances = chances;
    redacteur.Chess960 = chess960;
    redacteur.Materiel = MaterielChances(racine);
    redacteur.DernierPeriodique = 0;
    redacteur.DernierMeilleur.Vider();
    redacteur.ScoreInterrompu = 0;
    redacteur.ProfondeurInterrompue = 0;
    redacteur.ProfondeurSelective = 0;
    redacteur.Remplissage = 0;
    redacteur.PlusieursLignes = false;
    redacteur.Derniere.Ecrite = false;
}

void EcrireRapportUci(TRedacteurUci& redacteur, const TRapport& r, const TCanal& canal) {
    redacteur.ProfondeurSelective = r.ProfondeurSelective;
    redacteur.Remplissage = r.Remplissage;
    switch (r.Genre) {
        case TGenreRapport::DebutIteration:
            break;
        case TGenreRapport::DebutCoupRacine:
            if (r.Temps >= IntervalleRapports) {
                redacteur.Derniere.Ecrite = false;  // the last report follows other lines
                canal.Ecrire({"info depth ", Nombre(r.Profondeur).Vue(), " currmove ",
                              TexteRacineEcrit(redacteur, r.TexteCoup).Vue(), " currmovenumber ",
                              Nombre(r.NumeroCoup).Vue(), " time ", Nombre(r.Temps).Vue()});
            }
            break;
        case TGenreRapport::CoupRacine:
            if (r.NouvelleLigne) {
                redacteur.ScoreInterrompu = r.Score;
                redacteur.ProfondeurInterrompue = r.Profondeur;
            }
            // A new best move within the iteration; the iteration's end gives the
            // rest (at depth 1 every move is new: its end alone is shown).
            if (r.NouvelleLigne && r.Profondeur > 1 &&
                TexteRacineEcrit(redacteur, r.TexteCoup).Vue() != redacteur.DernierMeilleur.Vue())
                EcrireLigneRecherche(redacteur, r, true, canal);
            break;
        case TGenreRapport::Periodique:
            if (r.Temps - redacteur.DernierPeriodique >= IntervalleRapports) {
                redacteur.DernierPeriodique = r.Temps;
                redacteur.Derniere.Ecrite = false;
                canal.Ecrire({"info depth ", Nombre(r.Profondeur).Vue(), " seldepth ",
                              Nombre(r.ProfondeurSelective).Vue(), " nodes ",
                              Nombre(r.NoeudsTotal).Vue(), " nps ",
                              Nombre(NoeudsParSeconde(r.NoeudsTotal, r.Temps)).Vue(), " hashfull ",
                              Nombre(r.Remplissage).Vue(), " time ", Nombre(r.Temps).Vue()});
            }
            break;
        case TGenreRapport::FinIteration:
            // A failed window's line does not hold the move that failed it: no pv then.
            EcrireLigneRecherche(redacteur, r, r.Borne == BorneExacte, canal);
            break;
    }
}

void EcrireFinRecherche(TRedacteurUci& redacteur, const TResultatRecherche& resultat,
                        uint32_t temps, const TCanal& canal) {
    const bool interrompue = resultat.LigneInterrompue.Longueur > 0;
    TLigne legale;
    LigneLegale(*redacteur.Copie, interrompue ? resultat.LigneInterrompue : resultat.LigneRetenue,
                legale);
    if (legale.Longueur == 0) {
        legale.CoupsLigne[0] = resultat.Coup;
        legale.Longueur = 1;
    }
    // The last report: what was searched, and the line of the move played.
    const TLigneInfo info{interrompue ? redacteur.ProfondeurInterrompue : resultat.ProfondeurLigne,
                          interrompue ? redacteur.ProfondeurSelective : resultat.SelectiveLigne,
                          interrompue ? redacteur.ScoreInterrompu : resultat.Score,
                          interrompue ? BorneExacte : resultat.BorneLigne,
                          redacteur.PlusieursLignes ? 1 : 0,
                          resultat.Bilan.NbNoeudsTotal,
                          redacteur.Remplissage,
                          temps};
    // Not again when the last search line said it all (a search that ended at
    // an iteration's end): an interface would list that depth twice.
    if (!RepeteDerniere(redacteur.Derniere, info, legale))
        EcrireInfo(redacteur, info, legale, canal);
    // The bestmove, and the move after it to ponder on.
    const TTexteCoup coup = TexteCoupEcrit(redacteur, legale, 0);
    if (legale.Longueur >= 2) {
        canal.Ecrire(
            {"bestmove ", coup.Vue(), " ponder ", TexteCoupEcrit(redacteur, legale, 1).Vue()});
    } else {
        canal.Ecrire({"bestmove ", coup.Vue()});
    }
}

void EcrireFinSansCoup(const TRedacteurUci& redacteur, const TCanal& canal) {
    TPosition& pos = *redacteur.Copie;
    GenererCoups(pos);
    if (pos.ListeCoups[pos.Ply].NbCoups == 0)
        canal.Ecrire(RoiEnEchec(pos, pos.Trait) ? "info depth 0 score mate 0"
                                                : "info depth 0 score cp 0");
    canal.Ecrire("bestmove 0000");
}
