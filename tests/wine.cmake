# The Windows test programs of a cross build run under wine (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR), in a wine prefix inside the build tree.
#
# Wine's background services inherit the standard streams of whatever starts the
# wine server, so CTest would wait on them after every test. The fixture first
# ends any old server of the prefix, then starts a persistent server and boots
# the prefix, all with their streams on /dev/null; every test that runs wine
# requires it, and a cleanup test ends the server.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)

  # The emulator is "env VAR=... wine": without its last word it sets the wine
  # environment for any command.
  set(SKARVOLIN_WINE_ENV ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(POP_BACK SKARVOLIN_WINE_ENV SKARVOLIN_WINE)
  if(NOT SKARVOLIN_WINE STREQUAL "wine")
    message(FATAL_ERROR "tests/wine.cmake expects an emulator ending in wine, "
      "not: ${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()

  add_test(NAME wine.serveur.demarrer COMMAND ${SKARVOLIN_WINE_ENV} sh -c
    "exec </dev/null >/dev/null 2>&1; wineserver -k; wineserver -w; \
mkdir -p \"$WINEPREFIX\" && wineserver -p && wine wineboot")
  add_test(NAME wine.serveur.arreter COMMAND ${SKARVOLIN_WINE_ENV} sh -c
    "exec </dev/null >/dev/null 2>&1; wineserver -k; wineserver -w; true")
  set_tests_properties(wine.serveur.demarrer PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine.serveur.arreter PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

  # The unit tests are found when the build lists them; they join the fixture
  # when CTest reads that list (this script runs after GoogleTest's own).
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/wine-unit-tests.cmake
    "if(skarvolin-tests_TESTS)\n"
    "  set_tests_properties(\${skarvolin-tests_TESTS} PROPERTIES FIXTURES_REQUIRED wine)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/wine-unit-tests.cmake)

  # Two ways in for the engine under wine, each a small script of the build tree
  # (the game driver and the robustness sessions start a program, not a command):
  # - relais: through relais_win32.exe, which starts skarvolin.exe on pipes made
  #   with CreatePipe, so that the engine polls them with PeekNamedPipe exactly as
  #   under a Windows chess interface;
  # - flux: straight from a Linux pipe, which cannot be peeked under wine, so that
  #   the engine reads it as a stream.
  set(SKARVOLIN_WINE_COMMANDE "")
  foreach(mot ${CMAKE_CROSSCOMPILING_EMULATOR})
    string(APPEND SKARVOLIN_WINE_COMMANDE "'${mot}' ")
  endforeach()
  foreach(voie relais flux)
    if(voie STREQUAL "relais")
      set(programme $<TARGET_FILE:relais_win32>)
    else()
      set(programme $<TARGET_FILE:skarvolin>)
    endif()
    set(SKARVOLIN_WINE_${voie} ${CMAKE_CURRENT_BINARY_DIR}/skarvolin-wine-${voie}.sh)
    file(GENERATE OUTPUT ${SKARVOLIN_WINE_${voie}}
      CONTENT "#!/bin/sh\n# skarvolin.exe under wine (${voie})\nexec ${SKARVOLIN_WINE_COMMANDE}'${programme}' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
  endforeach()

  # The transcripts of the Linux build, each case both ways, with the Windows e-acute.
  set(SKARVOLIN_TRANSCRIPTS ${CMAKE_CURRENT_LIST_DIR}/transcripts)
  file(GLOB SKARVOLIN_TRANSCRIPT_CASES CONFIGURE_DEPENDS ${SKARVOLIN_TRANSCRIPTS}/*.in)
  foreach(case ${SKARVOLIN_TRANSCRIPT_CASES})
    get_filename_component(nom ${case} NAME_WE)
    foreach(voie relais flux)
      add_test(NAME wine.${voie}.transcript.${nom}
        COMMAND ${Python3_EXECUTABLE} ${SKARVOLIN_TRANSCRIPTS}/run_transcripts.py
                --engine ${SKARVOLIN_WINE_${voie}} --e-aigu 82 ${case})
      set_tests_properties(wine.${voie}.transcript.${nom} PROPERTIES
        LABELS "wine;transcripts" FIXTURES_REQUIRED wine TIMEOUT 120)
    endforeach()
  endforeach()

  # The robustness sessions, both ways, expecting the e-acute of code page 850.
  set(SKARVOLIN_WINE_ROBUSTESSE PartieLongue Reproductibilite EntreeHostile)
  foreach(voie relais flux)
    foreach(groupe ${SKARVOLIN_WINE_ROBUSTESSE})
      string(REGEX REPLACE "^EntreeHostile\\.test_" "EntreeHostile." nom ${groupe})
      add_test(NAME wine.${voie}.robustesse.${nom}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/robustesse/robustesse.py
                --e-aigu 82 ${SKARVOLIN_WINE_${voie}} ${groupe})
      set_tests_properties(wine.${voie}.robustesse.${nom} PROPERTIES
        LABELS wine FIXTURES_REQUIRED wine TIMEOUT 300)
    endforeach()
  endforeach()

  # The full-UCI sessions through the relay: stop, isready and ponderhit polled
  # on a real Windows pipe. The engine runs under wine: time bounds four times looser.
  # threads: the helpers' threads of the Windows build, made, stopped and
  # changed between searches (16 at most, for the stops with many threads).
  foreach(cas handshake isready_quit limits movetime multipv options ponder positions stop threads)
    add_test(NAME wine.relais.uci_complet.${cas}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/uci_complet/uci_complet.py
              --engine ${SKARVOLIN_WINE_relais} --slow 4 --many 16 ${cas})
    set_tests_properties(wine.relais.uci_complet.${cas} PROPERTIES
      LABELS "wine;uci" FIXTURES_REQUIRED wine TIMEOUT 300)
  endforeach()

  # Whole games against Debian's Stockfish through the relay, as a Windows
  # interface would play them. Fails when Stockfish is missing.
  set(SKARVOLIN_STOCKFISH /usr/games/stockfish CACHE FILEPATH "The peer and referee of the games")
  add_test(NAME wine.relais.parties
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
            --engine ${SKARVOLIN_WINE_relais} --peer ${SKARVOLIN_STOCKFISH}
            --games 2 --tc 4+0.05 --concurrency 2)
  set_tests_properties(wine.relais.parties PROPERTIES
    LABELS "wine;games" FIXTURES_REQUIRED wine TIMEOUT 600 PROCESSORS 2)
endif()
