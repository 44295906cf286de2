# The build distributed testing frameworks expect: `make EXE=name` builds the
# engine as ./name (CXX chooses the compiler). That engine speaks the whole
# UCI protocol without an argument, and `./name bench` prints the modern
# search's bench, "N nodes N nps" on its last line. The engine of the default
# build (CMake, below) is unchanged: its own protocol without an argument.
EXE ?= skarvolin
CXX ?= g++
BUILD ?= build-make
JOBS ?= 4

.PHONY: all clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) \
	  -DSKARVOLIN_TESTS=OFF -DSKARVOLIN_COMPLET_PAR_DEFAUT=ON
	cmake --build $(BUILD) --target skarvolin -j$(JOBS)
	cp $(BUILD)/skarvolin$(if $(filter Windows_NT,$(OS)),.exe,) $(EXE)

clean:
	rm -rf $(BUILD)
