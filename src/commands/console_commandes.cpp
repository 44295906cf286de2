/*
 * Carries out the commands typed at the console, working on the game in moteur.Position and
 * writing the replies through canal. Commands with arguments read them at fixed character
 * positions through Morceau, which gives a short or empty piece when the line ends early, and they
 * reply with an error before using a bad square. CommandeCoup and CommandeReprendre move the game
 * forward and back, while the others report on the position or the machine. Lines are built in
 * fixed 128-character texts, emptied before their first use.
 */
#include "commands/console_commandes.h"

#include <cstdint>

#include "movegen/generation.h"
#include "position/attaques.h"
#include "position/coups.h"
#include "position/notation.h"
#include "position/validation.h"

namespace {

using TTexteCourt = TTexte<128>;

// A number in decimal, with a leading "-" when negative.
TTexteCourt Decimal(int64_t valeur) {
    char chiffres[24];
    int32_t n = 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value valid, since its opposite
    // does not fit in int64_t.
    uint64_t reste = valeur < 0 ? 0 - static_cast<uint64_t>(valeur) : static_cast<uint64_t>(valeur);
    // Digits come out last first: 305 stores 5, 0, 3, and the loop below writes them backwards.
    // Testing after the first pass makes zero give one digit.
    do {
        chiffres[n++] = static_cast<char>('0' + reste % 10);
        reste /= 10;
    } while (reste != 0);
    TTexteCourt texte;
    texte.Vider();
    if (valeur < 0) texte.Ajouter('-');
    while (n > 0) texte.Ajouter(chiffres[--n]);
    return texte;
}

// "erreur : coup mal formé", with the é of the console's encoding, and a suffix.
void EcrireMalForme(const TCanal& canal, std::string_view suite) {
    TTexteCourt texte;
    texte.Vider();
    texte.Ajouter("erreur : coup mal form");
    texte.Ajouter(PlateformeEAigu());
    texte.Ajouter(suite);
    canal.Ecrire(texte.Vue());
}

constexpr std::string_view CaseNonValide = "Erreur : case non valide!";

}  // namespace

void CommandeAide(TSkarvolin&, std::string_view, const TCanal& canal) {
    canal.Ecrire("'echiquier', 'board' ou 'bd' : Affiche l'echiquier");
    canal.Ecrire("'reprendre' ou 'takeback' : revient un ply en arriere");
    canal.Ecrire("'lc' : affiche la liste de coups");
    canal.Ecrire("'test' ou 't' : effectue rapidement une recherche en reponse a 1.e4");
    canal.Ecrire("'infos' : donne diverses informations sur Skarvolin et sur le systeme");
}

// Draws a border above each rank and one more below rank 1, so 9 borders and 8 rows make the 17
// lines.
void CommandeEchiquier(TSkarvolin& moteur, std::string_view, const TCanal& canal) {
    constexpr std::string_view bord = "+-+-+-+-+-+-+-+-+";
    for (int32_t rangee = 8; rangee >= 1; --rangee) {
        canal.Ecrire(bord);
        // One leading bar plus a character and a bar for each of 8 columns makes 17. There is no
        // terminating zero, which is why the length is passed when writing.
        char ligne[17];
        ligne[0] = '|';
        for (int32_t colonne = 1; colonne <= 8; ++colonne) {
            // Squares run from 1 to 64, rank by rank: column 5 of rank 4 is 5 + 8 * 3 = 29.
            const int32_t n = moteur.Position.Echiquier[colonne + 8 * (rangee - 1)];
            char lettre = ' ';
            // Only numbers 1 to 32 index a piece here; any other value is drawn as a blank.
            if (n >= 1 && n <= 32) {
                const int32_t type = moteur.Position.Pieces[n].Type;
                lettre = type >= 1 && type <= 6 ? moteur.Position.LettresPieces[type] : '?';
                // White's capitals are lowered, while Black's letters stay as the table gives
                // them.
                if (EstBlanche(n) && lettre >= 'A' && lettre <= 'Z') {
                    lettre = static_cast<char>(lettre - 'A' + 'a');
                }
            }
            // Column 1 fills indexes 1 and 2, column 8 fills 15 and 16.
            ligne[2 * colonne - 1] = lettre;
            ligne[2 * colonne] = '|';
        }
        canal.Ecrire(std::string_view(ligne, sizeof(ligne)));
    }
    canal.Ecrire(bord);
}

void CommandeCoup(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal) {
    // "cp " takes 3 characters, "coup " and "move " take 5; the offsets below count from there.
    const size_t k = ligne.starts_with("cp ") ? 3 : 5;
    // 1. The two squares right after the word and its blank.
    const int32_t depart = TexteVersCase(Morceau(ligne, k, 2));
    const int32_t arrivee = TexteVersCase(Morceau(ligne, k + 2, 2));
    if (depart == AucuneCase || arrivee == AucuneCase) {
        EcrireMalForme(canal, "");
        return;
    }
    // 2. A pawn reaching its last rank needs its promotion letter.
    int32_t promotion = AucunePromotion;
    const int32_t n = moteur.Position.Echiquier[depart];
    // For other moves the letter is not read and promotion stays at AucunePromotion, so "coup
    // e2e4q" is handled as "coup e2e4".
    if (moteur.Position.Pieces[n].Type == Pion &&
        ((EstBlanche(n) && Rangee(arrivee) == 8) ||
         (EstNoire(n) && n <= 32 && Rangee(arrivee) == 1))) {
        // In "coup e7e8q" k is 5, so the letter is at index 9.
        promotion = CodePromotion(Morceau(ligne, k + 4, 1));
        if (promotion == AucunePromotion) {
            EcrireMalForme(canal, " - Indiquez la promotion");
            return;
        }
    }
    // 3. The rules decide.
    const std::string erreur = VerifierCoup(moteur.Position, depart, arrivee, promotion);
    // An empty text means the move was accepted and played; otherwise the text is the reason to
    // show.
    if (!erreur.empty()) canal.Ecrire(erreur);
}

void CommandeReprendre(TSkarvolin& moteur, std::string_view, const TCanal& canal) {
    // Ply is 1 when no move can be taken back, so AnnulerCoup must not be called from there.
    if (moteur.Position.Ply <= 1) {
        canal.Ecrire("Impossible de revenir plus en arriere!");
        return;
    }
    AnnulerCoup(moteur.Position);
}

void CommandeListeCoups(TSkarvolin& moteur, std::string_view, const TCanal& canal) {
    // Fills the list of the current ply, so it has to run before that list is read.
    GenererCoups(moteur.Position);
    const TListeCoups& liste = moteur.Position.ListeCoups[moteur.Position.Ply];
    // Entries are numbered from 1, and NbCoups is the last one.
    for (int32_t i = 1; i <= liste.NbCoups; ++i) {
        const TEntreeCoup& coup = liste.Coups[i];
        // The entry gives a piece number; the departure square comes from where that piece stands
        // now.
        const TPiece& piece = moteur.Position.Pieces[coup.Piece];
        // Index 0 is a filler, so type 2 gives N and type 6 gives K.
        constexpr std::string_view lettres = "  NBRQK";  // by type; a blank for a pawn
        TTexteCourt texte;
        texte.Vider();
        texte.Ajouter(piece.Type >= 1 && piece.Type <= 6 ? lettres[piece.Type] : '?');
        texte.Ajouter(CaseVersTexte(moteur.Position, piece.Emplacement).Vue());
        texte.Ajouter(coup.Prise == 1 ? 'x' : '-');
        texte.Ajouter(CaseVersTexte(moteur.Position, coup.Arrivee).Vue());
        const std::string_view promotion = TextePromotion(coup.Promotion);
        if (!promotion.empty()) {
            texte.Ajouter('=');
            texte.Ajouter(promotion);
        }
        canal.Ecrire(texte.Vue());
    }
}

void CommandeInfos(TSkarvolin&, std::string_view, const TCanal& canal) {
    const TInfosSysteme infos = PlateformeInfos();
    // Shifting by 20 divides by 1048576 and rounds down: 8589934592 becomes 8192. Both texts are
    // kept because their lengths are compared below.
    const TTexteCourt totale = Decimal(static_cast<int64_t>(infos.MemoireTotale >> 20));
    const TTexteCourt disponible = Decimal(static_cast<int64_t>(infos.MemoireDisponible >> 20));
    auto ecrireFait = [&canal](std::string_view etiquette, std::string_view valeur,
                               std::string_view suite) {
        TTexteCourt texte;
        texte.Vider();
        texte.Ajouter(etiquette);
        texte.Ajouter(valeur);
        texte.Ajouter(suite);
        canal.Ecrire(texte.Vue());
    };
    canal.Ecrire(Banniere);
    // The temporary text lives until the end of the statement, and ecrireFait has written the line
    // by then, so passing a view of it is valid.
    ecrireFait("Nombre de processeurs : ", Decimal(infos.NbProcesseurs).Vue(), "");
    ecrireFait("Type processeur       : ", Decimal(infos.TypeProcesseur).Vue(), "");
    ecrireFait("Taille page           : ", Decimal(infos.TaillePage).Vue(), "");
    ecrireFait("Memoire totale        : ", totale.Vue(), " Mo");
    // The two figures line up when the available one has one digit fewer.
    const bool aligner = disponible.Longueur == totale.Longueur - 1;
    TTexteCourt texteDisponible;
    texteDisponible.Vider();
    // With 16384 and 9000 the lengths are 5 and 4, so one blank is added; with 16384 and 512 none
    // is.
    if (aligner) texteDisponible.Ajouter(' ');
    texteDisponible.Ajouter(disponible.Vue());
    ecrireFait("Memoire disponible    : ", texteDisponible.Vue(), " Mo");
}

void CommandeDep(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal) {
    // 1. The square at characters 5 and 6, the direction at character 8.
    const int32_t s = TexteVersCase(Morceau(ligne, 4, 2));
    if (s == AucuneCase) {
        canal.Ecrire(CaseNonValide);
        return;
    }
    // In "dep e4 3" the square is at indexes 4 and 5 and the direction at index 7; anything after
    // it is ignored.
    const std::string_view chiffre = Morceau(ligne, 7, 1);
    // Checking the digit first keeps the index into the ray table between 1 and 9.
    if (chiffre.empty() || chiffre[0] < '1' || chiffre[0] > '9') {
        canal.Ecrire("Erreur : direction non valide!");
        return;
    }
    // 2. The squares of that direction, nearest first.
    const TRayon& rayon = moteur.Position.Rayons[s][chiffre[0] - '0'];
    // Cases is read from index 1; a ray with no squares writes nothing.
    for (int32_t k = 1; k <= rayon.Nombre; ++k)
        canal.Ecrire(CaseVersTexte(moteur.Position, rayon.Cases[k]).Vue());
}

void CommandeRoiEchec(TSkarvolin& moteur, std::string_view ligne, const TCanal& canal) {
    // 1. The square at characters 10 and 11; a wrong one leaves the board untouched.
    const int32_t x = TexteVersCase(Morceau(ligne, 9, 2));
    if (x == AucuneCase) {
        canal.Ecrire(CaseNonValide);
        return;
    }
    // 2. The king of the side to move.
    const bool blancs = moteur.Position.Trait == Blanc;
    // Written before the king is looked up, so without a king on the board this line is the whole
    // reply.
    canal.Ecrire(blancs ? "trait aux blancs" : "trait aux noirs");
    const int32_t roi = blancs ? RoiBlanc : RoiNoir;
    const int32_t camp = blancs ? Blanc : Noir;
    // 3. The test with the king put on x, nothing else changed.
    const int32_t a = moteur.Position.Pieces[roi].Emplacement;
    if (a < 1 || a > 64) return;  // no king on the board: nothing to test
    // True means the king would be attacked on x; whether it could legally go there is not asked.
    if (EchecApres(moteur.Position, camp, roi, a, x, AucuneCase)) {
        canal.Ecrire("Le roi serait en echec.");
    } else {
        TTexteCourt texte;
        texte.Vider();
        texte.Ajouter("Le Roi ne serait pas en echec en ");
        texte.Ajouter(CaseVersTexte(moteur.Position, x).Vue());
        canal.Ecrire(texte.Vue());
    }
}
