# Whole games against Debian's Stockfish, refereed by Stockfish, through pipes
# (tools/matches/match.py): twelve games at 4 s + 0.05 s in the default mode, up to six
# at a time (half the processors); then the full-UCI mode from the FEN openings of
# tests/games/ouvertures.epd, each played with both colours: 24 games at 1 s +
# 0.01 s, 8 at 10 s + 0.1 s and 12 at a fixed 100 ms a move, and 8 at 1 s + 0.01 s
# with Threads 4 and UCI_ShowWDL (each wdl field checked); Chess960 games from
# random start positions (UCI_Chess960 on the three programs). A last test
# proves that the driver fails on every fault it is meant to catch, with an
# engine that makes one mistake on purpose. All fail when Stockfish is missing
# rather than passing without playing.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(SKARVOLIN_STOCKFISH /usr/games/stockfish CACHE FILEPATH "The peer and referee of the games")
  add_test(NAME games
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
      --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH}
      --games 12 --tc 4+0.05)
  set_tests_properties(games PROPERTIES LABELS games TIMEOUT 900 PROCESSORS 6)
  # The long clock costs the most time for the least news: fewer games there.
  foreach(cadence "1s;24;--tc;1+0.01" "10s;8;--tc;10+0.1" "movetime100;12;--movetime;100")
    list(POP_FRONT cadence nom parties)
    add_test(NAME games.complet.${nom}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
        --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH} --mode full
        --openings ${CMAKE_CURRENT_LIST_DIR}/games/ouvertures.epd --games ${parties} ${cadence})
    set_tests_properties(games.complet.${nom} PROPERTIES LABELS games TIMEOUT 600 PROCESSORS 6)
  endforeach()
  # The same refereed games with four threads (lazy SMP) and the wdl fields on:
  # eight at 1 s + 0.01 s, one at a time, each holding the engine's four threads
  # and Stockfish's one.
  add_test(NAME games.complet.threads4
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
      --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH} --mode full
      --openings ${CMAKE_CURRENT_LIST_DIR}/games/ouvertures.epd --games 8 --tc 1+0.01 -j 1
      --engine-option Threads=4 --engine-option UCI_ShowWDL=true)
  set_tests_properties(games.complet.threads4 PROPERTIES LABELS games TIMEOUT 600 PROCESSORS 5)
  # Chess960 from four start positions drawn by a fixed seed, both colours, every
  # move refereed by a Stockfish playing Chess960 too; then four with Threads 4.
  add_test(NAME games.chess960
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
      --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH} --mode full
      --chess960 4 --seed 960 --games 8 --tc 1+0.01)
  set_tests_properties(games.chess960 PROPERTIES LABELS games TIMEOUT 600 PROCESSORS 6)
  add_test(NAME games.chess960.threads4
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/matches/match.py
      --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH} --mode full
      --chess960 2 --seed 961 --games 4 --tc 1+0.01 -j 1 --engine-option Threads=4)
  set_tests_properties(games.chess960.threads4 PROPERTIES LABELS games TIMEOUT 600 PROCESSORS 5)
  add_test(NAME games.arbitre
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/games/controle_arbitre.py
      ${SKARVOLIN_STOCKFISH})
  set_tests_properties(games.arbitre PROPERTIES LABELS games TIMEOUT 300)
endif()
