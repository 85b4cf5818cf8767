# The two set-up commands: `make run` and `make test` (and `make bench`, `make fuzz`, `make tsan`).
# Each installs what is missing, configures with CMake and Ninja, and builds.

JOBS      ?= $(shell nproc)
RELEASE   := build/release
TESTBUILD := build/test
BENCHBUILD:= build/bench
FUZZBUILD := build/fuzz
TSANBUILD := build/tsan
# make fuzz: seconds each target runs, and the targets (all when empty), e.g.
# make fuzz FUZZ_SECONDS=10 FUZZ_TARGETS="font_fuzz lzw_fuzz"
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
# WERROR=ON turns compiler warnings into errors in the release and test builds (CI builds the
# test build so).
WERROR    ?= OFF

.PHONY: all setup fuzz-setup run run-fresh release test bench fuzz tsan clean

all: test

setup:
	@bash scripts/setup.sh

release: setup
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIM_TESTS=OFF \
		-DGRIM_WERROR=$(WERROR)
	cmake --build $(RELEASE) -j $(JOBS)

# run keeps $(RELEASE)/run-home from run to run; run-fresh starts it again from the sample.
run: release
	bash scripts/run.sh $(RELEASE)

run-fresh: release
	bash scripts/run.sh $(RELEASE) fresh

test: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIM_SANITIZE=ON \
		-DGRIM_WERROR=$(WERROR)
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# The bench and fuzz folders are configured once and then built incrementally: CMake itself
# configures again when a CMakeLists.txt changes (make clean starts them over).
$(BENCHBUILD)/build.ninja: | setup
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIM_TESTS=OFF -DGRIM_BENCH=ON

bench: setup $(BENCHBUILD)/build.ninja
	cmake --build $(BENCHBUILD) -j $(JOBS) --target run_benchmarks

fuzz-setup:
	@bash scripts/setup.sh fuzz

$(FUZZBUILD)/build.ninja: | fuzz-setup
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DGRIM_TESTS=OFF -DGRIM_FUZZ=ON -DGRIM_SANITIZE=ON

fuzz: fuzz-setup $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

tsan: setup
	cmake -S . -B $(TSANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIM_TSAN=ON
	bash scripts/tsan.sh $(TSANBUILD) $(JOBS)

clean:
	rm -rf build
