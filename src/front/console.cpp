#include "front/console.h"

#include <cstring>

TPoignee EntreeStandard = 0;
TPoignee SortieStandard = 0;
bool EstConsole = false;

namespace {

// Where the count of the last EntreeDisponible came from, so that LireLigne reads
// the same bytes.
enum class TOrigine { Systeme, Tampon };

TGenreEntree Genre = TGenreEntree::Flux;
TOrigine Origine = TOrigine::Systeme;
bool ConsoleTerminee = false;  // a console read gave nothing: the input has ended

char Apercu[TailleApercu];                      // the bytes peeked at on a Windows pipe
char LigneLue[TailleApercu + 1];                // one read from a console or a pipe, and its zero
TTamponEntree Tampon;                           // input read as a stream
char Sortie[LongueurLigneMaximale + 1024 + 1];  // one output line and its LF

bool EstFinDeLigne(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

int32_t LongueurPremiereLigne(const char* octets, int32_t nombre) {
    for (int32_t i = 0; i < nombre; ++i) {
        if (EstFinDeLigne(octets[i])) return i + 1;
    }
    return 0;
}

std::string_view NettoyerLigne(std::string_view octets) {
    const size_t zero = octets.find('\0');
    if (zero != std::string_view::npos) octets = octets.substr(0, zero);
    auto blanc = [](char c) { return static_cast<unsigned char>(c) < 33; };
    while (!octets.empty() && blanc(octets.front())) octets.remove_prefix(1);
    while (!octets.empty() && blanc(octets.back())) octets.remove_suffix(1);
    return octets;
}

void TTamponEntree::Vider() {
    Debut = 0;
    Fin = 0;
    Examine = 0;
    Ignorer = false;
    Termine = false;
}

int32_t TTamponEntree::Disponible(TPoignee source, TLectureDisponible lire) {
    for (;;) {
        if (Ignorer) {
            // The rest of a line that was too long goes, its end byte with it.
            const int32_t n = LongueurPremiereLigne(Octets + Debut, Fin - Debut);
            if (n > 0) {
                Debut += n;
                Examine = Debut;
                Ignorer = false;
            } else {
                Debut = Fin = Examine = 0;
            }
        }
        if (!Ignorer) {
            for (; Examine < Fin; ++Examine) {
                if (EstFinDeLigne(Octets[Examine])) return Examine + 1 - Debut;
            }
        }
        if (Termine) {
            if (!Ignorer && Fin > Debut) return Fin - Debut;  // the last line, without its end
            Debut = Fin = Examine = 0;
            Ignorer = false;
            return EntreeTerminee;
        }
        if (Debut > 0) {
            std::memmove(Octets, Octets + Debut, static_cast<size_t>(Fin - Debut));
            Fin -= Debut;
            Examine -= Debut;
            Debut = 0;
        }
        if (Fin == Capacite) {
            // No line end within the longest line: drop it up to its end.
            Debut = Fin = Examine = 0;
            Ignorer = true;
        }
        const int32_t lus = lire(source, Octets + Fin, Capacite - Fin);
        if (lus == FinEntree) {
            Termine = true;
            continue;
        }
        if (lus <= 0) return 0;
        Fin += lus;
    }
}

std::string_view TTamponEntree::Prendre(int32_t nombre) {
    if (nombre > Fin - Debut) nombre = Fin - Debut;
    if (nombre < 0) nombre = 0;
    const std::string_view octets(Octets + Debut, static_cast<size_t>(nombre));
    Debut += nombre;
    if (Examine < Debut) Examine = Debut;
    return octets;
}

void InitialiserConsole() {
    EntreeStandard = PlateformeEntreeStandard();
    SortieStandard = PlateformeSortieStandard();
    Genre = PlateformePreparerEntree(EntreeStandard);
    EstConsole = Genre == TGenreEntree::Console;
    Tampon.Vider();
}

int32_t EntreeDisponible() {
    if (Genre == TGenreEntree::Console) {
        if (ConsoleTerminee) return EntreeTerminee;
        Origine = TOrigine::Systeme;
        return PlateformeConsolePrete(EntreeStandard) ? OctetsConsole : 0;
    }
    if (Genre == TGenreEntree::Tube && Tampon.EstVide() && !Tampon.Termine) {
        // The exact poll of a pipe: peek, and report the first line with its end byte.
        const int32_t vus = PlateformeCoupDOeil(EntreeStandard, Apercu, TailleApercu);
        if (vus == FinEntree) return EntreeTerminee;
        if (vus <= 0) return 0;
        const int32_t n = LongueurPremiereLigne(Apercu, vus);
        if (n > 0) {
            Origine = TOrigine::Systeme;
            return n;
        }
        // No line end in sight: a line longer than the peek, or one whose end has
        // not come yet. Its bytes go to the channel's own buffer, which reads on
        // until the end arrives or the writer goes.
    }
    Origine = TOrigine::Tampon;
    return Tampon.Disponible(EntreeStandard, PlateformeLireDisponible);
}

void LireLigne(int32_t nombre, std::string_view& ligne) {
    if (Origine == TOrigine::Tampon) {
        ligne = NettoyerLigne(Tampon.Prendre(nombre));
        return;
    }
    std::memset(LigneLue, 0, sizeof(LigneLue));
    if (nombre > TailleApercu) nombre = TailleApercu;
    int32_t lus = PlateformeLire(EntreeStandard, LigneLue, nombre);
    if (lus < 0 || lus > nombre) lus = 0;
    if (lus == 0 && Genre == TGenreEntree::Console) ConsoleTerminee = true;
    LigneLue[lus] = 0;
    ligne = NettoyerLigne(std::string_view(LigneLue, static_cast<size_t>(lus)));
}

void EcrireLigne(std::string_view texte) {
    if (texte.size() < sizeof(Sortie)) {
        std::memcpy(Sortie, texte.data(), texte.size());
        Sortie[texte.size()] = '\n';
        PlateformeEcrire(SortieStandard, Sortie, texte.size() + 1);
    } else {
        // Longer than any line the engine builds: the text and its end in two writes.
        PlateformeEcrire(SortieStandard, texte.data(), texte.size());
        PlateformeEcrire(SortieStandard, "\n", 1);
    }
}
