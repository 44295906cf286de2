# The shape of the tree (tests/structure/couches.py): includes go one way down
# the layers, the shared search/ includes neither search, classic/ and modern/
# never include each other, no include circle in src/, and no header in src/,
# tools/ or tests/ says "using namespace". test_couches.py checks the check on
# made-up trees.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME structure.couches
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/structure/couches.py
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME structure.verification
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/structure/test_couches.py)
  set_tests_properties(structure.couches structure.verification PROPERTIES LABELS structure
    TIMEOUT 60)
endif()
