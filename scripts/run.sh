#!/usr/bin/env bash
# Runs grimedit in the program folder <build>/run-home, made from the generated sample folder.
# The folder is kept from run to run (archives built, pod.ini, sounds and settings stay): only
# the sample's files missing from it are copied in. "fresh" as the second argument starts again
# from the sample (make run-fresh).
# Usage: scripts/run.sh BUILD_DIR [fresh]   (GRIM_HOME may name a folder of one's own instead)
set -euo pipefail
build=${1:-build/release}
exe="$build/grimedit"
if [ -z "${GRIM_HOME:-}" ]; then
  home="$build/run-home"
  if [ "${2:-}" = "fresh" ]; then
    rm -rf "$home"
  fi
  mkdir -p "$home"
  if [ -d "$build/sample-home" ]; then
    # Files the folder already has are left as the program last wrote them.
    sample="$build/sample-home"
    (cd "$sample" && find . -type d) | while IFS= read -r d; do mkdir -p "$home/$d"; done
    (cd "$sample" && find . -type f) | while IFS= read -r f; do
      [ -e "$home/$f" ] || cp -p "$sample/$f" "$home/$f"
    done
  fi
  export GRIM_HOME="$(cd "$home" && pwd)"
fi
echo "Running grimedit in $GRIM_HOME"
exec "$exe"
