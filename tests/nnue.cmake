# The network's data generator and its manifests (tools/nnue/donnees.py), the
# trainer and the engine loading what they make, end to end on a fixture of a
# few games (tests/nnue/chaine.py).
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME nnue.chaine
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/nnue/chaine.py
          --parties $<TARGET_FILE:skarvolin-parties>
          --entraineur $<TARGET_FILE:skarvolin-entraineur>
          --engine $<TARGET_FILE:skarvolin>
          --openings ${PROJECT_SOURCE_DIR}/tests/games/ouvertures_larges.epd
          --network ${PROJECT_SOURCE_DIR}/src/eval/nnue/skarvolin.nnue)
set_tests_properties(nnue.chaine PROPERTIES LABELS nnue TIMEOUT 300 PROCESSORS 2)
