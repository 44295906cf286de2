# GoogleTest for a cross build, compiled from the sources that Debian's
# libgtest-dev ships (its /usr/src/gtest points into /usr/src/googletest).
# The native build uses the installed libraries through find_package instead.
set(SKARVOLIN_GOOGLETEST_SOURCES /usr/src/googletest
  CACHE PATH "GoogleTest sources compiled by a cross build")
if(NOT EXISTS ${SKARVOLIN_GOOGLETEST_SOURCES}/googletest/src/gtest-all.cc)
  message(FATAL_ERROR "No GoogleTest sources in ${SKARVOLIN_GOOGLETEST_SOURCES}: "
    "install libgtest-dev, or set SKARVOLIN_GOOGLETEST_SOURCES")
endif()

set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${SKARVOLIN_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(bibliotheque gtest gtest_main)
  if(NOT TARGET GTest::${bibliotheque})
    add_library(GTest::${bibliotheque} ALIAS ${bibliotheque})
  endif()
endforeach()
