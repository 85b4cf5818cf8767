#!/usr/bin/env bash
# check_headers.sh - checks that every engine header compiles on its own: each header of the
# subsystem folders is compiled alone as a C++20 translation unit (syntax only), so that no
# header relies on what its includers happened to include before it.
#
# Usage: scripts/check_headers.sh [TREE]   (TREE defaults to this repository)
# Prints the compiler's messages for each header that fails and exits 1 when any does.
set -uo pipefail

tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$tree" || exit 2
cxx=${CXX:-g++}
jobs=$(nproc 2>/dev/null || echo 2)

folders=()
for d in platform foundation raster ui scene sound sets actors skeletal game characters monsters \
         weapons props shape meshopt plugins tools editors; do
    [ -d "$d" ] && folders+=("$d")
done

export cxx
check_one() {
    if ! out=$("$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -I. -x c++ "$1" 2>&1); then
        printf '%s: does not compile on its own\n%s\n' "$1" "$out"
        return 1
    fi
}
export -f check_one

find "${folders[@]}" -type f -name '*.h' -print0 | sort -z |
    xargs -0 -n 1 -P "$jobs" bash -c 'check_one "$0"'
status=$?
if [ $status -ne 0 ]; then
    echo "check_headers: some headers do not compile on their own" >&2
    exit 1
fi
exit 0
