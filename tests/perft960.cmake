# Chess960 perft: skarvolin-perft against the table of Stockfish's counts
# (tests/perft960/table.txt, written by tools/counts/table_perft960.py).
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME perft960
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/perft960/verifier.py
          $<TARGET_FILE:skarvolin-perft> ${CMAKE_CURRENT_LIST_DIR}/perft960/table.txt)
set_tests_properties(perft960 PROPERTIES LABELS perft TIMEOUT 120)
