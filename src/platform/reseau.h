// What skarvolin-web needs from the system besides its child processes: a
// listening socket that no other server can share, and unpredictable bytes for
// its game ids. The POSIX side lives in platform/posix, the Win32 side in
// platform/win32.
#pragma once

#include <cstddef>
#include <cstdint>

// The options of a listening socket before it is bound: its address may be taken
// again at once after a restart (SO_REUSEADDR on POSIX), but never while another
// socket listens on it (no SO_REUSEPORT; SO_EXCLUSIVEADDRUSE on Windows), so a
// second server on a port in use fails.
void PlateformeOptionsEcoute(std::intptr_t socket);

// Fills octets with nombre bytes from the system's random source (getrandom,
// BCryptGenRandom);
// false if it cannot.
bool PlateformeOctetsAleatoires(void* octets, std::size_t nombre);
