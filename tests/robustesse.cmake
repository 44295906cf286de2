# Long games, hostile input and reproducibility, each through a real pipe to the
# built engine (tests/robustesse/robustesse.py).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(groupe PartieLongue EntreeHostile Reproductibilite)
    add_test(NAME robustesse.${groupe}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/robustesse/robustesse.py
        $<TARGET_FILE:skarvolin> ${groupe})
    set_tests_properties(robustesse.${groupe} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
