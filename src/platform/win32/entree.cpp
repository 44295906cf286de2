// The Win32 side of the input operations: a console read line by line, a pipe
// peeked with PeekNamedPipe, or anything else read as a stream with ReadFile.
#include "platform/plateforme.h"

#include <windows.h>

namespace {

HANDLE VersHandle(TPoignee poignee) {
    return reinterpret_cast<HANDLE>(poignee);
}

// Window-size and mouse events: no longer reported by the console.
constexpr DWORD EvenementsIgnores = ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT;  // 0x18
static_assert(EvenementsIgnores == 0x18);

// The answer of one read: the count of its bytes, or the end of input when it gave
// none (the writer has gone, or nothing more will come from this handle).
int32_t ResultatLecture(BOOL reussi, DWORD lus) {
    if (reussi && lus > 0) return static_cast<int32_t>(lus);
    return FinEntree;
}

}  // namespace

TGenreEntree PlateformePreparerEntree(TPoignee entree) {
    const HANDLE h = VersHandle(entree);
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        // Line input, echo and processed input stay as the console has them.
        SetConsoleMode(h, mode & ~EvenementsIgnores);
        FlushConsoleInputBuffer(h);
        return TGenreEntree::Console;
    }
    // A disk file, or a pipe that cannot be peeked (a Linux pipe under wine), fails
    // here and is read as a stream. So does a pipe whose writer has already gone and
    // left nothing: its first read tells the end.
    DWORD enAttente = 0;
    if (PeekNamedPipe(h, nullptr, 0, nullptr, &enAttente, nullptr)) return TGenreEntree::Tube;
    return TGenreEntree::Flux;
}

bool PlateformeConsolePrete(TPoignee entree) {
    DWORD evenements = 0;
    GetNumberOfConsoleInputEvents(VersHandle(entree), &evenements);
    return evenements > 1;
}

int32_t PlateformeCoupDOeil(TPoignee entree, char* tampon, int32_t taille) {
    if (taille <= 0) return 0;
    DWORD vus = 0;
    if (!PeekNamedPipe(VersHandle(entree), tampon, static_cast<DWORD>(taille), &vus, nullptr,
                       nullptr)) {
        // The writer has gone and every byte has been read.
        return GetLastError() == ERROR_BROKEN_PIPE ? FinEntree : 0;
    }
    return static_cast<int32_t>(vus);
}

int32_t PlateformeLireDisponible(TPoignee entree, char* tampon, int32_t taille) {
    if (taille <= 0) return 0;
    const HANDLE h = VersHandle(entree);
    DWORD lus = 0;
    DWORD enAttente = 0;
    if (PeekNamedPipe(h, nullptr, 0, nullptr, &enAttente, nullptr)) {
        // A pipe: take only what is there, so that the read cannot block.
        if (enAttente == 0) return 0;
        const DWORD demande =
            enAttente < static_cast<DWORD>(taille) ? enAttente : static_cast<DWORD>(taille);
        const BOOL reussi = ReadFile(h, tampon, demande, &lus, nullptr);
        return ResultatLecture(reussi, lus);
    }
    if (GetLastError() == ERROR_BROKEN_PIPE) return FinEntree;
    // Cannot be peeked: one blocking read. A file at its end answers 0 bytes, a
    // pipe whose writer has gone fails with ERROR_BROKEN_PIPE: both end the input.
    const BOOL reussi = ReadFile(h, tampon, static_cast<DWORD>(taille), &lus, nullptr);
    return ResultatLecture(reussi, lus);
}

int32_t PlateformeLire(TPoignee entree, char* tampon, int32_t nombre) {
    if (nombre <= 0) return 0;
    DWORD lus = 0;
    if (!ReadFile(VersHandle(entree), tampon, static_cast<DWORD>(nombre), &lus, nullptr)) return 0;
    return static_cast<int32_t>(lus);
}
