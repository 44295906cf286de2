# Whole games against Debian's Stockfish, refereed by Stockfish, through pipes
# (tools/match.py): twelve games at 4 s + 0.05 s, up to six at a time (half the
# processors). A second test
# proves that the driver fails on every fault it is meant to catch, with an
# engine that makes one mistake on purpose. Both fail when Stockfish is missing
# rather than passing without playing.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(SKARVOLIN_STOCKFISH /usr/games/stockfish CACHE FILEPATH "The peer and referee of the games")
  add_test(NAME games
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/match.py
      --engine $<TARGET_FILE:skarvolin> --peer ${SKARVOLIN_STOCKFISH}
      --games 12 --tc 4+0.05)
  set_tests_properties(games PROPERTIES LABELS games TIMEOUT 900 PROCESSORS 6)
  add_test(NAME games.arbitre
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/games/controle_arbitre.py
      ${SKARVOLIN_STOCKFISH})
  set_tests_properties(games.arbitre PROPERTIES LABELS games TIMEOUT 300)
endif()
