// The thin layer between Skarvolin and the operating system. Everything that
// differs between Linux and Windows sits behind these declarations; the POSIX
// side lives in platform/posix, the Win32 side in platform/win32.
#pragma once

#include <cstddef>
#include <cstdint>

// An operating-system handle: a file descriptor on POSIX, a HANDLE on Windows.
using TPoignee = std::intptr_t;

// Writes the bytes with one write call; the result of the call is not looked at.
void PlateformeEcrire(TPoignee poignee, const char* octets, std::size_t nombre);

// Milliseconds since the process started, as an unsigned 32-bit count that wraps.
uint32_t PlateformeTicks();

// The idle pause of the main loop: at most 20 ms (it may end early when input arrives).
void PlateformePause();

// Facts shown by "infos".
struct TInfosSysteme {
    uint32_t NbProcesseurs;
    uint32_t TypeProcesseur;  // Windows' processor type code (8664 for x86-64)
    uint32_t TaillePage;      // bytes
    uint64_t MemoireTotale;   // physical memory, bytes
    uint64_t MemoireDisponible;
};
TInfosSysteme PlateformeInfos();

// The bytes of the accented letter e in the console's encoding.
const char* PlateformeEAigu();
