/*
 * Sets the address-reuse option of a listening socket and fills a buffer with random bytes from
 * getrandom.
 */
#include "platform/reseau.h"

#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>

void PlateformeOptionsEcoute(std::intptr_t socket) {
    const int oui = 1;
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
}

bool PlateformeOctetsAleatoires(void* octets, std::size_t nombre) {
    auto* p = static_cast<unsigned char*>(octets);
    // getrandom may give fewer bytes than asked, so each pass continues after those received.
    while (nombre > 0) {
        const ssize_t n = getrandom(p, nombre, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        nombre -= static_cast<std::size_t>(n);
    }
    return true;
}
