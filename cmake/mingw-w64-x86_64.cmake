# Cross build of skarvolin.exe on Linux with Debian's mingw-w64 compilers.
# The -posix drivers are named explicitly: the win32 thread model of the plain
# drivers has no std::mutex, and GoogleTest does not build with it.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The test programs run under wine, in a prefix of their own inside the build
# tree (never the user's own ~/.wine).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKARVOLIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKARVOLIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKARVOLIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SKARVOLIN_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SKARVOLIN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable that needs no DLL but the system's, and an
# 8 MiB stack for the search's recursion (the default under mingw is 2 MiB).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,8388608")

# The wine prefix of the test runs lives in the build tree.
set(SKARVOLIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${SKARVOLIN_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d wine)
