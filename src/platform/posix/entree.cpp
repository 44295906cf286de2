// The POSIX side of the input operations: a terminal in canonical mode, or a
// stream (pipe or file) read with poll and read, never peeked.
#include "platform/plateforme.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// True when a read on the descriptor would not block: data, the end of input,
// or an error (which the read then reports).
bool EntreePrete(int fd) {
    pollfd attente{};
    attente.fd = fd;
    attente.events = POLLIN;
    return poll(&attente, 1, 0) > 0 && attente.revents != 0;
}

}  // namespace

TGenreEntree PlateformePreparerEntree(TPoignee entree) {
    const int fd = static_cast<int>(entree);
    termios mode{};
    if (isatty(fd) == 0 || tcgetattr(fd, &mode) != 0) return TGenreEntree::Flux;
    if ((mode.c_lflag & ICANON) == 0) {
        mode.c_lflag |= ICANON;
        tcsetattr(fd, TCSANOW, &mode);
    }
    tcflush(fd, TCIFLUSH);
    return TGenreEntree::Console;
}

bool PlateformeConsolePrete(TPoignee entree) {
    return EntreePrete(static_cast<int>(entree));
}

// A POSIX pipe has no peek; the channel never calls this (PlateformePreparerEntree
// never answers Tube), and it reports nothing waiting.
int32_t PlateformeCoupDOeil(TPoignee, char*, int32_t) {
    return 0;
}

int32_t PlateformeLireDisponible(TPoignee entree, char* tampon, int32_t taille) {
    const int fd = static_cast<int>(entree);
    if (taille <= 0 || !EntreePrete(fd)) return 0;
    const ssize_t lus = read(fd, tampon, static_cast<size_t>(taille));
    if (lus > 0) return static_cast<int32_t>(lus);
    if (lus < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return FinEntree;  // 0 bytes: the writer has gone; any other error: nothing will come
}

int32_t PlateformeLire(TPoignee entree, char* tampon, int32_t nombre) {
    if (nombre <= 0) return 0;
    ssize_t lus;
    do {
        lus = read(static_cast<int>(entree), tampon, static_cast<size_t>(nombre));
    } while (lus < 0 && errno == EINTR);
    return lus > 0 ? static_cast<int32_t>(lus) : 0;
}
