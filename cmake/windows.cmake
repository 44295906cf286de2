# Windows additions of the cross build: the pipe relay used by the tests under
# wine, and the zip package (run cpack in the build tree).
if(NOT WIN32)
  return()
endif()

# The relay starts skarvolin.exe on pipes made with CreatePipe (tests/wine.cmake).
if(CMAKE_CROSSCOMPILING)
  add_executable(relais_win32 tools/windows/relais_win32.cpp)
  target_compile_options(relais_win32 PRIVATE ${SKARVOLIN_WARNINGS})
endif()

# The package: skarvolin.exe and the README, at the top of one zip.
install(TARGETS skarvolin RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME skarvolin)
set(CPACK_PACKAGE_VENDOR Vaskurin)
set(CPACK_PACKAGE_FILE_NAME skarvolin-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
