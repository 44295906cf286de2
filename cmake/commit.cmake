# Run at build time (cmake -DSOURCE=... -DOUT=... -P cmake/commit.cmake): writes
# the commit the tree is built from into OUT, a C++ source, rewritten only when
# it changes. A tree with changes not committed says so ("+" after the hash); a
# tree outside git says "unknown". skarvolin-parties writes it in its data
# manifests.
execute_process(COMMAND git -C ${SOURCE} rev-parse --short=7 HEAD
  OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE ECHEC ERROR_QUIET)
if(ECHEC OR COMMIT STREQUAL "")
  set(COMMIT unknown)
else()
  execute_process(COMMAND git -C ${SOURCE} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE CHANGES OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT CHANGES STREQUAL "")
    string(APPEND COMMIT "+")
  endif()
endif()
set(TEXTE "// Made by cmake/commit.cmake at build time: do not edit.\nconst char* CommitConstruit();\nconst char* CommitConstruit() { return \"${COMMIT}\"; }\n")
if(EXISTS ${OUT})
  file(READ ${OUT} ANCIEN)
endif()
if(NOT "${ANCIEN}" STREQUAL "${TEXTE}")
  file(WRITE ${OUT} "${TEXTE}")
endif()
