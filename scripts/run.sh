#!/usr/bin/env bash
# Runs grimedit on a fresh copy of the generated sample program folder.
# Usage: scripts/run.sh BUILD_DIR   (GRIM_HOME may name a folder of one's own instead)
set -euo pipefail
build=${1:-build/release}
exe="$build/grimedit"
if [ -z "${GRIM_HOME:-}" ]; then
  home="$build/run-home"
  rm -rf "$home"
  if [ -d "$build/sample-home" ]; then
    cp -r "$build/sample-home" "$home"
  else
    mkdir -p "$home"
  fi
  export GRIM_HOME="$(cd "$home" && pwd)"
fi
echo "Running grimedit in $GRIM_HOME"
exec "$exe"
