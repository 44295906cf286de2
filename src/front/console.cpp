#include "front/console.h"

#include <cstring>

namespace {

bool EstFinDeLigne(char c) {
    return c == '\n' || c == '\r';
}

// A control byte other than a tab, before the line's end (CR, LF or both).
bool ContientControle(std::string_view octets) {
    while (!octets.empty() && EstFinDeLigne(octets.back())) octets.remove_suffix(1);
    for (const char c : octets) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t') || u == 127) return true;
    }
    return false;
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
    OctetsIgnores = 0;
    LongueurIgnoree = 0;
}

int32_t TTamponEntree::Disponible(TPoignee source, TLectureDisponible lire) {
    for (;;) {
        if (Ignorer) {
            // The rest of a line that was too long goes, its end byte with it.
            const int32_t n = LongueurPremiereLigne(Octets + Debut, Fin - Debut);
            if (n > 0) {
                LongueurIgnoree = OctetsIgnores + static_cast<uint64_t>(n - 1);
                Debut += n;
                Examine = Debut;
                Ignorer = false;
            } else {
                OctetsIgnores += static_cast<uint64_t>(Fin - Debut);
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
            if (Ignorer) LongueurIgnoree = OctetsIgnores;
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
            OctetsIgnores = Capacite;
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

void InitialiserConsole(TConsole& c) {
    c.Entree = PlateformeEntreeStandard();
    c.Sortie = PlateformeSortieStandard();
    c.Genre = PlateformePreparerEntree(c.Entree);
    c.EstConsole = c.Genre == TGenreEntree::Console;
    c.Origine = TOrigine::Systeme;
    c.ConsoleTerminee = false;
    c.Tampon.Vider();
}

int32_t EntreeDisponible(TConsole& c) {
    if (c.Genre == TGenreEntree::Console) {
        if (c.ConsoleTerminee) return EntreeTerminee;
        c.Origine = TOrigine::Systeme;
        return PlateformeConsolePrete(c.Entree) ? OctetsConsole : 0;
    }
    if (c.Genre == TGenreEntree::Tube && c.Tampon.EstVide() && !c.Tampon.Termine) {
        // The exact poll of a pipe: peek, and report the first line with its end byte.
        const int32_t vus = PlateformeCoupDOeil(c.Entree, c.Apercu, TailleApercu);
        if (vus == FinEntree) return EntreeTerminee;
        if (vus <= 0) return 0;
        const int32_t n = LongueurPremiereLigne(c.Apercu, vus);
        if (n > 0) {
            c.Origine = TOrigine::Systeme;
            return n;
        }
        // No line end in sight: a line longer than the peek, or one whose end has
        // not come yet. Its bytes go to the channel's own buffer, which reads on
        // until the end arrives or the writer goes.
    }
    c.Origine = TOrigine::Tampon;
    return c.Tampon.Disponible(c.Entree, PlateformeLireDisponible);
}

void LireLigne(TConsole& c, int32_t nombre, std::string_view& ligne) {
    if (c.Origine == TOrigine::Tampon) {
        const std::string_view brut = c.Tampon.Prendre(nombre);
        c.Controle = ContientControle(brut);
        ligne = NettoyerLigne(brut);
        return;
    }
    std::memset(c.LigneLue, 0, sizeof(c.LigneLue));
    if (nombre > TailleApercu) nombre = TailleApercu;
    int32_t lus = PlateformeLire(c.Entree, c.LigneLue, nombre);
    if (lus < 0 || lus > nombre) lus = 0;
    if (lus == 0 && c.Genre == TGenreEntree::Console) c.ConsoleTerminee = true;
    c.LigneLue[lus] = 0;
    const std::string_view brut(c.LigneLue, static_cast<size_t>(lus));
    c.Controle = ContientControle(brut);
    ligne = NettoyerLigne(brut);
}

bool AttendreLigne(TConsole& c, std::string_view& ligne) {
    for (;;) {
        const int32_t n = EntreeDisponible(c);
        if (n == EntreeTerminee) return false;
        if (n > 0) {
            LireLigne(c, n, ligne);
            return true;
        }
        PlateformePause();
    }
}

void EcrireMorceaux(TConsole& c, const std::string_view* morceaux, int32_t nombre) {
    size_t taille = 0;
    for (int32_t i = 0; i < nombre; ++i) taille += morceaux[i].size();
    if (taille < sizeof(c.TamponSortie)) {
        char* fin = c.TamponSortie;
        for (int32_t i = 0; i < nombre; ++i) {
            if (morceaux[i].empty()) continue;  // an empty view may have no bytes at all
            std::memcpy(fin, morceaux[i].data(), morceaux[i].size());
            fin += morceaux[i].size();
        }
        *fin++ = '\n';
        PlateformeEcrire(c.Sortie, c.TamponSortie, static_cast<size_t>(fin - c.TamponSortie));
    } else {
        // Longer than any line the engine builds: each piece and the end in a write.
        for (int32_t i = 0; i < nombre; ++i)
            PlateformeEcrire(c.Sortie, morceaux[i].data(), morceaux[i].size());
        PlateformeEcrire(c.Sortie, "\n", 1);
    }
}
