# Sessions of the full-UCI mode through real pipes (tests/uci_complet), one CTest
# test per case, refereed by Debian's Stockfish. A cross build registers its own
# runs under its emulator (tests/wine.cmake).
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(SKARVOLIN_UCI_COMPLET_CAS
  bench chess960 handshake human_time isready_quit levels limits long_game modern movetime multipv options ponder
  ponder_clock positions refused scores stop stop_last_line threads wdl)
foreach(cas ${SKARVOLIN_UCI_COMPLET_CAS})
  add_test(NAME uci_complet.${cas}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/uci_complet/uci_complet.py
            --engine $<TARGET_FILE:skarvolin> --bench $<TARGET_FILE:skarvolin-bench> ${cas})
  set_tests_properties(uci_complet.${cas} PROPERTIES LABELS uci TIMEOUT 300)
endforeach()
# The sessions that search, again with four threads.
add_test(NAME uci_complet.threads4
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/uci_complet/uci_complet.py
          --engine $<TARGET_FILE:skarvolin> --threads 4
          isready_quit limits long_game modern movetime multipv ponder ponder_clock positions
          refused scores stop stop_last_line wdl)
set_tests_properties(uci_complet.threads4 PROPERTIES LABELS uci TIMEOUT 300 PROCESSORS 4)
