#!/usr/bin/env bash
# testlib.sh - sourced by the tests of the repository's scripts: the source tree from the first
# argument, a scratch folder removed at exit, and fail(), which counts failures.
# Usage (in a test): source "$(dirname "$0")/testlib.sh" "$@"
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
