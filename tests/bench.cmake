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
  PASS_REGULAR_EXPRESSION "(^|\n)nodes 950623 time " LABELS bench TIMEOUT 600)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(bench.modern PROPERTIES FIXTURES_REQUIRED wine LABELS "wine;bench")
endif()

# The engine's "bench" argument, as distributed testing frameworks run it: the
# modern search's bench, its node count and speed on the last line.
add_test(NAME bench.argument COMMAND skarvolin bench)
set_tests_properties(bench.argument PROPERTIES
  PASS_REGULAR_EXPRESSION "\n950623 nodes [0-9]+ nps\n$" LABELS bench TIMEOUT 600)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(bench.argument PROPERTIES FIXTURES_REQUIRED wine LABELS "wine;bench")
else()
  # Any other argument is refused: the usage on the error output, exit code 2.
  foreach(argument --depth bench2 --full-uci\ bench)
    string(MAKE_C_IDENTIFIER "${argument}" nom)
    add_test(NAME bench.argument_refused_${nom}
      COMMAND sh -c "\"$1\" $2 </dev/null >/dev/null 2>&1; test $? -eq 2" sh
        $<TARGET_FILE:skarvolin> "${argument}")
    set_tests_properties(bench.argument_refused_${nom} PROPERTIES LABELS bench)
  endforeach()
endif()
