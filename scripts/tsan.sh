#!/usr/bin/env bash
# Builds and runs the threaded audio tests of a ThreadSanitizer build: scripts/tsan.sh BUILD JOBS
#
# The tests are those of tests/sound (the program sound_tests) and the host layer's audio tests
# (the suite AudioTest of tests/platform/audio_test.cpp, in platform_tests), where the sound
# thread, the mixer and the host's audio threads meet. Each test runs on its own, as in
# `make test`; any race report fails it. The reads the sound system makes without a lock on
# purpose are listed, each with its reason, in tests/tsan.supp.
set -euo pipefail

build=${1:?usage: scripts/tsan.sh BUILD JOBS}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)

cmake --build "$build" -j "$jobs" --target sound_tests platform_tests

cd "$build"
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest -j "$jobs" --output-on-failure --timeout 600 -L '^sound_tests$'
ctest -j "$jobs" --output-on-failure --timeout 600 -L '^platform_tests$' -R '^AudioTest\.'
