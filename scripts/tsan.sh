#!/usr/bin/env bash
# Builds and runs the threaded audio tests of a ThreadSanitizer build: scripts/tsan.sh BUILD JOBS
#
# The tests are every program of tests/sound and the host layer's audio test (tests/platform/
# audio_test.cpp), where the sound thread, the mixer and the host's audio threads meet. Each test
# runs on its own, as in `make test`; any race report fails it. The reads the sound system makes
# without a lock on purpose are listed, each with its reason, in tests/tsan.supp.
set -euo pipefail

build=${1:?usage: scripts/tsan.sh BUILD JOBS}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)

targets=(audio_test)
for f in "$root"/tests/sound/*_test.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

labels=$(IFS='|'; echo "${targets[*]}")
cd "$build"
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ctest -j "$jobs" --output-on-failure --timeout 600 -L "^($labels)\$"
