// What skarvolin-web needs from the system besides its child processes: a
// listening socket that no other server can share, and unpredictable bytes for
// its game ids. The POSIX side lives in platform/posix; as for processus.h there
// is no Win32 side, skarvolin-web being built for Linux only.
#pragma once

#include <cstddef>
#include <cstdint>

// The options of a listening socket before it is bound: its address may be taken
// again at once after a restart (SO_REUSEADDR), but never while another socket
// listens on it (no SO_REUSEPORT), so a second server on a port in use fails.
void PlateformeOptionsEcoute(std::intptr_t socket);

// Fills octets with nombre bytes from the system's random source (getrandom);
// false if it cannot.
bool PlateformeOctetsAleatoires(void* octets, std::size_t nombre);
