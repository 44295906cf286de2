// The console channel: command lines come in from a console, a pipe or a file
// without the caller ever waiting for a line that is not complete; text lines go
// out, one write each, unbuffered.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/commande.h"
#include "platform/plateforme.h"

inline constexpr int32_t TailleApercu = 4096;  // bytes peeked at on a pipe, and read at most
inline constexpr int32_t OctetsConsole = 256;  // bytes requested from a console
inline constexpr int32_t EntreeTerminee = -1;  // EntreeDisponible once every line has been read

// ---- Pieces of the channel (used by the functions above, open to tests) ----

// The index of the first CR or LF among the bytes, plus one; 0 when there is none.
int32_t LongueurPremiereLigne(const char* octets, int32_t nombre);

// The bytes before the first zero byte, without the bytes below 33 at either end.
std::string_view NettoyerLigne(std::string_view octets);

// A read that never blocks: PlateformeLireDisponible, or a scripted source in tests.
using TLectureDisponible = int32_t (*)(TPoignee source, char* tampon, int32_t taille);

// The channel's own buffer, for input read as a stream (every POSIX pipe or file,
// and a Windows pipe line that the peek cannot show whole). It hands out the same
// lines as the peek of a Windows pipe would, of any length up to
// LongueurLigneMaximale; a longer line is dropped up to its end, without reply.
struct TTamponEntree {
    static constexpr int32_t Capacite = LongueurLigneMaximale + 1;  // longest line and its end

    int32_t Debut;             // first byte not handed out yet
    int32_t Fin;               // one past the last byte read
    int32_t Examine;           // the bytes from Debut up to here hold no line end
    bool Ignorer;              // dropping a line longer than Capacite, up to its end
    bool Termine;              // the writer has gone: nothing more will be read
    uint64_t OctetsIgnores;    // bytes of the line being dropped so far
    uint64_t LongueurIgnoree;  // length of the last line dropped whole, 0 once told
    char Octets[Capacite];

    void Vider();
    bool EstVide() const { return Fin == Debut && !Ignorer; }

    // Reads what is waiting (through lire, as long as it gives bytes) until a whole
    // line is held. Answers the length of the first line with its end byte; once
    // the writer has gone, the length of a last line without an end, then
    // EntreeTerminee; 0 when the line is not complete yet.
    int32_t Disponible(TPoignee source, TLectureDisponible lire);

    // Hands out the next nombre bytes (at most what is held).
    std::string_view Prendre(int32_t nombre);
};

// ---- The channel ------------------------------------------------------------

// Where the count of the last EntreeDisponible came from, so that LireLigne reads
// the same bytes.
enum class TOrigine { Systeme, Tampon };

// The console channel's whole state: one per session.
struct TConsole {
    TPoignee Entree;                  // standard input
    TPoignee Sortie;                  // standard output
    TGenreEntree Genre;               // what standard input turned out to be
    bool EstConsole;                  // standard input is a person's console or terminal
    TOrigine Origine;                 // where the last count came from
    bool ConsoleTerminee;             // a console read gave nothing: the input has ended
    bool Controle;                    // the last line read held a control byte (see LireLigne)
    char Apercu[TailleApercu];        // the bytes peeked at on a Windows pipe
    char LigneLue[TailleApercu + 1];  // one read from a console or a pipe, and its zero
    TTamponEntree Tampon;             // input read as a stream
    char TamponSortie[LongueurLigneMaximale + 1024 + 1];  // one output line and its LF
};

// Called once at start-up, before any line is read or written.
void InitialiserConsole(TConsole& c);

// Never blocks (but on a Windows handle that cannot be peeked). 0 when no complete
// command line is waiting; otherwise the count of bytes to ask LireLigne for: the
// first line with its single end byte (CR or LF), the last line without an end once
// the writer has gone, or 256 on a console. EntreeTerminee when the input has ended
// and every line of it has been read.
int32_t EntreeDisponible(TConsole& c);

// Reads the nombre bytes EntreeDisponible just reported and sets ligne to the
// cleaned command line: cut at its first zero byte, bytes below 33 trimmed at both
// ends. ligne stays valid until the next call of EntreeDisponible or LireLigne.
// Controle tells whether the bytes read held a control byte other than a tab
// and the line's end: a NUL or another byte below 32, or DEL.
void LireLigne(TConsole& c, int32_t nombre, std::string_view& ligne);

// Waits, pausing while nothing is waiting, for the next command line (see
// LireLigne for how long it stays valid). False once the input has ended.
bool AttendreLigne(TConsole& c, std::string_view& ligne);

// Writes the pieces, one after the other, and one LF with a single write to the
// standard output.
void EcrireMorceaux(TConsole& c, const std::string_view* morceaux, int32_t nombre);
inline void EcrireLigne(TConsole& c, std::string_view texte) {
    EcrireMorceaux(c, &texte, 1);
}
