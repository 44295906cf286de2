# Scripted sessions through the real engine: one CTest test per case of
# tests/transcripts (NAME.in sent through a pipe, NAME.out the exact reply), and
# the console cases once more through a pseudo-terminal, in its cooked mode and in
# raw mode.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(SKARVOLIN_TRANSCRIPTS ${CMAKE_CURRENT_LIST_DIR}/transcripts)
file(GLOB SKARVOLIN_TRANSCRIPT_CASES CONFIGURE_DEPENDS ${SKARVOLIN_TRANSCRIPTS}/*.in)

# A cross build registers its own runs of these cases, under its emulator and
# with the e-acute of its system (tests/wine.cmake reuses the two lists above).
if(CMAKE_CROSSCOMPILING)
  return()
endif()

foreach(case ${SKARVOLIN_TRANSCRIPT_CASES})
  get_filename_component(name ${case} NAME_WE)
  add_test(NAME transcript.${name}
    COMMAND ${Python3_EXECUTABLE} ${SKARVOLIN_TRANSCRIPTS}/run_transcripts.py
            --engine $<TARGET_FILE:skarvolin> ${case})
  set_tests_properties(transcript.${name} PROPERTIES LABELS transcripts TIMEOUT 120)
endforeach()

foreach(mode pty pty-raw)
  add_test(NAME transcript.terminal.${mode}
    COMMAND ${Python3_EXECUTABLE} ${SKARVOLIN_TRANSCRIPTS}/run_transcripts.py --${mode}
            --engine $<TARGET_FILE:skarvolin>
            ${SKARVOLIN_TRANSCRIPTS}/console_terminal.in
            ${SKARVOLIN_TRANSCRIPTS}/console_terminal_fin.in)
  set_tests_properties(transcript.terminal.${mode} PROPERTIES LABELS transcripts TIMEOUT 120)
endforeach()
