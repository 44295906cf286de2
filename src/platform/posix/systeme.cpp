// The POSIX side of the standard handles, the output write, the tick counter,
// the idle pause and the machine facts of "infos" (read from Linux).
#include "platform/plateforme.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

// The monotonic clock ignores changes of the system date, so a later reading is never smaller. 3 s
// and 250000000 ns give 3000 + 250 = 3250.
uint64_t MillisecondesMonotones() {
    timespec maintenant{};
    clock_gettime(CLOCK_MONOTONIC, &maintenant);
    return static_cast<uint64_t>(maintenant.tv_sec) * 1000u +
           static_cast<uint64_t>(maintenant.tv_nsec) / 1000000u;
}

// The clock when the process started; every tick counts from it.
const uint64_t TopProcessus = MillisecondesMonotones();

// Windows' processor type codes for the machine names Linux gives.
uint32_t CodeProcesseur() {
    utsname systeme{};
    if (uname(&systeme) != 0) return 0;
    const std::string_view machine = systeme.machine;
    if (machine == "x86_64") return 8664;  // PROCESSOR_AMD_X8664
    if (machine == "i386") return 386;
    if (machine == "i486") return 486;
    if (machine == "i586" || machine == "i686") return 586;  // PROCESSOR_INTEL_PENTIUM
    return 0;
}

// The value in kB of one field of the kernel's memory report, as bytes; 0 when absent.
uint64_t ChampMemoire(std::string_view texte, std::string_view nom) {
    size_t p = 0;
    while (p < texte.size()) {
        const size_t finLigne = texte.find('\n', p);
        const std::string_view ligne = texte.substr(
            p, finLigne == std::string_view::npos ? std::string_view::npos : finLigne - p);
        // The colon must follow the name directly, so a longer field name that begins the same way
        // does not match. The strict size test keeps that index inside the line.
        if (ligne.size() > nom.size() && ligne.substr(0, nom.size()) == nom &&
            ligne[nom.size()] == ':') {
            uint64_t kilo = 0;
            // Spaces before the number are passed over and the unit ends the scan: "MemTotal:
            // 16384 kB" gives 16384, answered as 16777216 bytes.
            for (const char c : ligne.substr(nom.size() + 1)) {
                if (c >= '0' && c <= '9') kilo = kilo * 10 + static_cast<uint64_t>(c - '0');
                if (c == 'k') break;
            }
            return kilo * 1024;
        }
        if (finLigne == std::string_view::npos) break;
        p = finLigne + 1;
    }
    return 0;
}

}  // namespace

TPoignee PlateformeEntreeStandard() {
    return STDIN_FILENO;
}
TPoignee PlateformeSortieStandard() {
    return STDOUT_FILENO;
}
TPoignee PlateformeErreurStandard() {
    return STDERR_FILENO;
}

void PlateformeEcrire(TPoignee poignee, const char* octets, std::size_t nombre) {
    ssize_t ecrits;
    do {
        // A signal that interrupts the call before any byte is written gives EINTR, and the same
        // bytes are offered again.
        ecrits = write(static_cast<int>(poignee), octets, nombre);
    } while (ecrits < 0 && errno == EINTR);
}

uint32_t PlateformeTicks() {
    // The cast keeps the low 32 bits, so the count returns to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(MillisecondesMonotones() - TopProcessus);
}

void PlateformePause() {
    pollfd attente{};
    attente.fd = STDIN_FILENO;
    attente.events = POLLIN;
    // Waits at most 20 ms, but returns sooner when standard input has bytes to read or its writer
    // has closed it.
    poll(&attente, 1, 20);
}

void PlateformeConseillerGrandesPages(void* debut, std::size_t taille) {
    // The start is rounded up and the end down to 2 MiB, so the advice covers only whole large
    // pages inside the block. A start of 0x300000 and a size of 0x500000 give 0x400000 to
    // 0x800000.
    constexpr uintptr_t grandePage = uintptr_t{1} << 21;
    const uintptr_t premier =
        (reinterpret_cast<uintptr_t>(debut) + grandePage - 1) & ~(grandePage - 1);
    const uintptr_t fin = (reinterpret_cast<uintptr_t>(debut) + taille) & ~(grandePage - 1);
    // A block that holds no whole large page gives fin <= premier; without this test the unsigned
    // length could wrap.
    if (fin > premier) madvise(reinterpret_cast<void*>(premier), fin - premier, MADV_HUGEPAGE);
}

void* PlateformeAllouer(std::size_t taille, bool grandesPages) {
    // Mapped with a large page of slack, then trimmed to a 2 MiB aligned block.
    constexpr std::size_t grandePage = std::size_t{1} << 21;
    // Rounded up to whole 2 MiB units: 3 MiB becomes 4 MiB. PlateformeLiberer repeats this
    // rounding, so it must be given the same taille.
    const std::size_t arrondie = (taille + grandePage - 1) & ~(grandePage - 1);
    if (!grandesPages) {
        void* bloc =
            mmap(nullptr, arrondie, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bloc == MAP_FAILED) return nullptr;
        // Keeps ordinary pages even where the system would hand out huge ones by default.
        madvise(bloc, arrondie, MADV_NOHUGEPAGE);
        return bloc;
    }
    void* bloc = mmap(nullptr, arrondie + grandePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bloc == MAP_FAILED) return nullptr;
    const uintptr_t debut = reinterpret_cast<uintptr_t>(bloc);
    // With arrondie at 2 MiB, 4 MiB are mapped. If they start 1 MiB past a boundary, aligne lies 1
    // MiB further on, and 1 MiB is unmapped at each end.
    const uintptr_t aligne = (debut + grandePage - 1) & ~(uintptr_t{grandePage} - 1);
    if (aligne > debut) munmap(bloc, aligne - debut);
    const uintptr_t fin = debut + arrondie + grandePage;
    if (fin > aligne + arrondie)
        munmap(reinterpret_cast<void*>(aligne + arrondie), fin - aligne - arrondie);
    // The advice is only a hint: its result is not looked at, and the block is usable either way.
    madvise(reinterpret_cast<void*>(aligne), arrondie, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligne);
}

void PlateformeLiberer(void* bloc, std::size_t taille) {
    constexpr std::size_t grandePage = std::size_t{1} << 21;
    if (bloc != nullptr) munmap(bloc, (taille + grandePage - 1) & ~(grandePage - 1));
}

TInfosSysteme PlateformeInfos() {
    TInfosSysteme infos{};
    const long processeurs = sysconf(_SC_NPROCESSORS_ONLN);
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell, which is reported as 0 instead of a huge unsigned
    // number.
    infos.NbProcesseurs = processeurs > 0 ? static_cast<uint32_t>(processeurs) : 0;
    infos.TypeProcesseur = CodeProcesseur();
    infos.TaillePage = page > 0 ? static_cast<uint32_t>(page) : 0;

    // Total and available memory as the kernel counts them (MemAvailable is what
    // Windows calls available: free pages plus the caches it can take back).
    char rapport[8192];
    size_t taille = 0;
    const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t lus;
        // One read may give only part of the report, so reading goes on until the end, an error or
        // a full buffer. If the open failed, the text stays empty and both fields come out as 0.
        while (taille < sizeof(rapport) &&
               (lus = read(fd, rapport + taille, sizeof(rapport) - taille)) > 0) {
            taille += static_cast<size_t>(lus);
        }
        close(fd);
    }
    const std::string_view texte(rapport, taille);
    infos.MemoireTotale = ChampMemoire(texte, "MemTotal");
    infos.MemoireDisponible = ChampMemoire(texte, "MemAvailable");
    // Without the field in the report, the total is worked out as physical pages times the page
    // size; available memory falls back the same way below.
    if (infos.MemoireTotale == 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        if (pages > 0 && page > 0)
            infos.MemoireTotale = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    }
    if (infos.MemoireDisponible == 0) {
        const long libres = sysconf(_SC_AVPHYS_PAGES);
        if (libres > 0 && page > 0)
            infos.MemoireDisponible = static_cast<uint64_t>(libres) * static_cast<uint64_t>(page);
    }
    return infos;
}

// Linux terminals speak UTF-8.
const char* PlateformeEAigu() {
    return "\xC3\xA9";
}
