# The bench signature: the fixed positions searched to depth 5 give this node
# count for as long as the search is unchanged. A change that alters the search
# fails here.
add_test(NAME bench.signature COMMAND skarvolin-bench 5)
set_tests_properties(bench.signature PROPERTIES
  PASS_REGULAR_EXPRESSION "(^|\n)nodes 5175631 time " LABELS bench TIMEOUT 600)
# Under wine, after the wine server of the prefix is up (tests/wine.cmake).
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(bench.signature PROPERTIES FIXTURES_REQUIRED wine LABELS "wine;bench")
endif()

# The modern search's signature: the same positions searched by the modern
# search to its default depth, each from a fresh state, on one thread.
add_test(NAME bench.modern COMMAND skarvolin-bench --modern)
set_tests_properties(bench.modern PROPERTIES
  PASS_REGULAR_EXPRESSION "(^|\n)nodes 717803 time " LABELS bench TIMEOUT 600)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(bench.modern PROPERTIES FIXTURES_REQUIRED wine LABELS "wine;bench")
endif()
