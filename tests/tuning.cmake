# The SPSA tuner (tools/tuning/spsa.py): one step on made-up game results, its
# schedule, the state file a stopped run resumes from, the listing it reads and
# the header rows it writes. In a tuning build (SKARVOLIN_REGLAGE, made by
# tests/ci/reglage.sh) also one real iteration: two games at 1 s + 0.01 s on two
# workers against that build. The win/draw/loss fit (tools/tuning/wdl.py): a
# model found again from games drawn by it, and the records of skarvolin-parties
# read as positions.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  if(SKARVOLIN_REGLAGE)
    add_test(NAME tuning.spsa
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tuning/test_spsa.py
        --engine $<TARGET_FILE:skarvolin>)
    set_tests_properties(tuning.spsa PROPERTIES LABELS tuning TIMEOUT 120 PROCESSORS 2)
  else()
    add_test(NAME tuning.spsa
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tuning/test_spsa.py)
    set_tests_properties(tuning.spsa PROPERTIES LABELS tuning TIMEOUT 120)
  endif()
  add_test(NAME tuning.wdl
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tuning/test_wdl.py)
  set_tests_properties(tuning.wdl PROPERTIES LABELS tuning TIMEOUT 300
    ENVIRONMENT SKARVOLIN_PARTIES=$<TARGET_FILE:skarvolin-parties>)
endif()
