# The network evaluation's weights, embedded: src/eval/nnue/skarvolin.nnue is
# written out as a C++ array when the build is configured (and again whenever
# the file changes), so the executables need no file at run time.
set(SKARVOLIN_NNUE_FICHIER ${CMAKE_CURRENT_LIST_DIR}/../src/eval/nnue/skarvolin.nnue)
set(SKARVOLIN_NNUE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/genere/nnue_embarque.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SKARVOLIN_NNUE_FICHIER})
file(READ ${SKARVOLIN_NNUE_FICHIER} SKARVOLIN_NNUE_HEX HEX)
string(LENGTH "${SKARVOLIN_NNUE_HEX}" SKARVOLIN_NNUE_LONGUEUR)
math(EXPR SKARVOLIN_NNUE_OCTETS "${SKARVOLIN_NNUE_LONGUEUR} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," SKARVOLIN_NNUE_HEX "${SKARVOLIN_NNUE_HEX}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       SKARVOLIN_NNUE_HEX "${SKARVOLIN_NNUE_HEX}")
file(WRITE ${SKARVOLIN_NNUE_SOURCE}.tmp
  "// Made by cmake/nnue.cmake from src/eval/nnue/skarvolin.nnue: do not edit.\n"
  "#include \"eval/nnue/reseau_nnue.h\"\n\n"
  "namespace {\nalignas(64) const uint8_t Octets[${SKARVOLIN_NNUE_OCTETS}] = {\n"
  "${SKARVOLIN_NNUE_HEX}};\n}  // namespace\n\n"
  "const uint8_t* OctetsNnueEmbarque() { return Octets; }\n"
  "size_t TailleNnueEmbarque() { return sizeof(Octets); }\n")
configure_file(${SKARVOLIN_NNUE_SOURCE}.tmp ${SKARVOLIN_NNUE_SOURCE} COPYONLY)
