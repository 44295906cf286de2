// The thin layer between Skarvolin and the operating system. Everything that
// differs between Linux and Windows sits behind these declarations; the POSIX
// side lives in platform/posix, the Win32 side in platform/win32.
//
// The console channel (front/console.cpp) builds its lines from the input
// operations below; what it relies on is said on each of them. Results of
// system calls are never reported upwards: each operation answers a count or a
// plain fact, and a failing call reads as "nothing waiting".
#pragma once

#include <cstddef>
#include <cstdint>

// An operating-system handle: a file descriptor on POSIX, a HANDLE on Windows.
using TPoignee = std::intptr_t;

// ---- Standard handles -------------------------------------------------------

// The standard input, output and error handles (GetStdHandle; file descriptors
// 0, 1 and 2). The channel asks once, at start-up, and never closes them.
TPoignee PlateformeEntreeStandard();
TPoignee PlateformeSortieStandard();
TPoignee PlateformeErreurStandard();

// ---- Output -----------------------------------------------------------------

// Writes the bytes with one write call, unbuffered and untranslated (no CR is
// ever added: never the C runtime's text mode); the result of the call is not
// looked at. The channel hands over a whole line, its LF included, so every
// line is one write.
void PlateformeEcrire(TPoignee poignee, const char* octets, std::size_t nombre);

// ---- Input ------------------------------------------------------------------

// What standard input turned out to be at start-up.
enum class TGenreEntree {
    Console,  // a person typing: the console (Windows) or a terminal (POSIX)
    Tube,     // a pipe whose waiting bytes can be peeked without being taken (Windows only)
    Flux,     // anything else, read as a stream into the channel's own buffer
};

// Answer of the input operations once the writer has gone and nothing is left.
inline constexpr int32_t FinEntree = -1;

// Called once by InitialiserConsole, before anything is read. Tells what the
// input is and prepares it:
// - Console when the console-mode query succeeds. Windows: GetConsoleMode, then
//   SetConsoleMode with the mode just read minus the bits 0x18 (window and mouse
//   events), then FlushConsoleInputBuffer. POSIX: isatty, canonical mode switched
//   on (a read returns one whole typed line; echo and the other flags stay as
//   found), then the input already pending is discarded (tcflush).
// - Tube when a first PeekNamedPipe on the handle succeeds (Windows pipes).
//   POSIX pipes cannot be peeked: never Tube there.
// - Flux otherwise (a POSIX pipe or file; on Windows a disk file, or a handle
//   whose peek fails, as a Linux pipe does under wine).
TGenreEntree PlateformePreparerEntree(TPoignee entree);

// Console only; never blocks. True when a read would give a typed line at once.
// Windows: more than one pending console input event (GetNumberOfConsoleInputEvents
// answers at least 2; a single event does not count). POSIX: poll reports input,
// which in canonical mode means a whole line (or the end of input) is there.
bool PlateformeConsolePrete(TPoignee entree);

// Tube only; never blocks. PeekNamedPipe: copies up to taille waiting bytes into
// tampon without taking them, and answers how many were copied; 0 when nothing is
// waiting or the peek fails; FinEntree when the writer has gone and the pipe is
// empty (ERROR_BROKEN_PIPE). The channel scans these bytes for the first line end.
int32_t PlateformeCoupDOeil(TPoignee entree, char* tampon, int32_t taille);

// Tube and Flux. Takes into tampon up to taille bytes that are already waiting and
// answers how many (at least 1), 0 when none is waiting yet, FinEntree once the
// writer has gone and nothing more will come. Never blocks on POSIX (poll, then
// one read) nor on a Windows pipe (peek, then one ReadFile of what is there).
// On a Windows handle that cannot be peeked it is one blocking ReadFile: the only
// place where the channel may wait for input.
int32_t PlateformeLireDisponible(TPoignee entree, char* tampon, int32_t taille);

// Console and Tube. One blocking read of at most nombre bytes (ReadFile, read);
// answers how many were read, 0 at the end of input or when the read fails. The
// channel calls it only after a poll said that the bytes are there.
int32_t PlateformeLire(TPoignee entree, char* tampon, int32_t nombre);

// ---- Time -------------------------------------------------------------------

// Milliseconds since the process started, from a monotonic clock, as an unsigned
// 32-bit count that wraps; every elapsed time is the unsigned difference now - start.
uint32_t PlateformeTicks();

// The idle pause of the main loop: at most 20 ms. It may end early when input
// arrives on standard input (POSIX waits on it with poll; Windows sleeps 20 ms).
void PlateformePause();

// ---- Memory -----------------------------------------------------------------

// Advice on a block that is about to be filled in one go (the transposition
// tables of a fresh engine object): back it with large pages where the system
// offers them, so that the first fill costs a few hundred page faults instead of
// one per 4 KiB. POSIX: madvise(MADV_HUGEPAGE) on the whole 2 MiB pages inside
// the block; Windows: nothing. Only advice: the block's contents never change.
void PlateformeConseillerGrandesPages(void* debut, std::size_t taille);

// A large zero-filled block of at least taille bytes, untouched until used,
// aligned on a 2 MiB boundary and backed with large pages where the system
// offers them (POSIX: mmap and madvise; Windows: VirtualAlloc). Without
// grandesPages, small pages only (POSIX: MADV_NOHUGEPAGE): each first touch
// then costs 4 KiB, not 2 MiB. Null when the system refuses.
// PlateformeLiberer gives it back, with the same size.
void* PlateformeAllouer(std::size_t taille, bool grandesPages = true);
void PlateformeLiberer(void* bloc, std::size_t taille);

// ---- Facts shown by "infos" -------------------------------------------------

struct TInfosSysteme {
    uint32_t NbProcesseurs;
    uint32_t TypeProcesseur;  // Windows' processor type code (8664 for x86-64)
    uint32_t TaillePage;      // bytes
    uint64_t MemoireTotale;   // physical memory, bytes
    uint64_t MemoireDisponible;
};
TInfosSysteme PlateformeInfos();

// The bytes of the accented letter e in the console's encoding: UTF-8 C3 A9 on
// Linux, the single byte 0x82 of code page 850 on Windows. The only text that
// differs between the two systems.
const char* PlateformeEAigu();
