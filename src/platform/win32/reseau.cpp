// The Win32 side of skarvolin-web's socket option and random bytes.
#include "platform/reseau.h"

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <bcrypt.h>

void PlateformeOptionsEcoute(std::intptr_t socket) {
    // Windows' SO_REUSEADDR would let a second server take the port: exclusive
    // use instead, so that it is refused there as on Linux.
    const BOOL oui = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&oui), sizeof oui);
}

bool PlateformeOctetsAleatoires(void* octets, std::size_t nombre) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(octets), static_cast<ULONG>(nombre),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}
