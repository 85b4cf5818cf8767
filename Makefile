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

.PHONY: all setup run test bench fuzz tsan clean

all: test

setup:
	@bash scripts/setup.sh

$(RELEASE)/build.ninja: | setup
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIM_TESTS=OFF

run: setup $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	bash scripts/run.sh $(RELEASE)

test: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIM_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

bench: setup
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIM_TESTS=OFF -DGRIM_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS) --target run_benchmarks

fuzz:
	@bash scripts/setup.sh fuzz
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DGRIM_TESTS=OFF -DGRIM_FUZZ=ON -DGRIM_SANITIZE=ON
	cmake --build $(FUZZBUILD) -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

tsan: setup
	cmake -S . -B $(TSANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIM_TSAN=ON
	bash scripts/tsan.sh $(TSANBUILD) $(JOBS)

clean:
	rm -rf build
