// The Win32 side of the standard handles, the output write, the tick counter,
// the idle pause and the machine facts of "infos".
#include "platform/plateforme.h"

#include <windows.h>

namespace {

// The tick count when the process started; every tick counts from it.
const ULONGLONG TopProcessus = GetTickCount64();

TPoignee VersPoignee(HANDLE poignee) {
    return reinterpret_cast<TPoignee>(poignee);
}

}  // namespace

TPoignee PlateformeEntreeStandard() {
    return VersPoignee(GetStdHandle(STD_INPUT_HANDLE));
}
TPoignee PlateformeSortieStandard() {
    return VersPoignee(GetStdHandle(STD_OUTPUT_HANDLE));
}
TPoignee PlateformeErreurStandard() {
    return VersPoignee(GetStdHandle(STD_ERROR_HANDLE));
}

// WriteFile on the raw handle: nothing goes through the C runtime, whose text
// mode would turn every LF into CR LF.
void PlateformeEcrire(TPoignee poignee, const char* octets, std::size_t nombre) {
    DWORD ecrits = 0;
    WriteFile(reinterpret_cast<HANDLE>(poignee), octets, static_cast<DWORD>(nombre), &ecrits,
              nullptr);
}

// GetTickCount64 never wraps; the engine keeps its low 32 bits, counted from the
// start of the process.
uint32_t PlateformeTicks() {
    return static_cast<uint32_t>(GetTickCount64() - TopProcessus);
}

void PlateformePause() {
    Sleep(20);
}

// Large pages on Windows need a privilege that an engine started by an interface
// does not hold: the block keeps its ordinary pages.
void PlateformeConseillerGrandesPages(void*, std::size_t) {}

void* PlateformeAllouer(std::size_t taille, bool) {
    // Committed pages are zero and cost nothing until touched.
    return VirtualAlloc(nullptr, taille, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void PlateformeLiberer(void* bloc, std::size_t) {
    if (bloc != nullptr) VirtualFree(bloc, 0, MEM_RELEASE);
}

TInfosSysteme PlateformeInfos() {
    SYSTEM_INFO systeme{};
    GetSystemInfo(&systeme);
    // GlobalMemoryStatusEx: the older GlobalMemoryStatus is wrong above 4 GB.
    MEMORYSTATUSEX memoire{};
    memoire.dwLength = sizeof(memoire);
    GlobalMemoryStatusEx(&memoire);

    TInfosSysteme infos{};
    infos.NbProcesseurs = systeme.dwNumberOfProcessors;
    infos.TypeProcesseur = systeme.dwProcessorType;
    infos.TaillePage = systeme.dwPageSize;
    infos.MemoireTotale = memoire.ullTotalPhys;
    infos.MemoireDisponible = memoire.ullAvailPhys;
    return infos;
}

// Code page 850, the Windows console's OEM encoding: one byte.
const char* PlateformeEAigu() {
    return "\x82";
}
