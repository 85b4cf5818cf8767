# The two set-up commands: `make run` and `make test` (and `make bench`).
# Each installs what is missing, configures with CMake and Ninja, and builds.

JOBS      ?= $(shell nproc)
RELEASE   := build/release
TESTBUILD := build/test
BENCHBUILD:= build/bench

.PHONY: all setup run test bench clean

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

clean:
	rm -rf build
