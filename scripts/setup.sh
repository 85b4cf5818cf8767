#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample generator need; with the
# argument "fuzz" also clang and its sanitizer and libFuzzer runtimes (make fuzz).
# Does nothing when everything is already there; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libisal-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-ipafont-gothic
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  mpg123 lame twolame  # reference decoder and encoders of the MP3 tests and benchmark
  xvfb xauth libxtst6 libgl1-mesa-dri  # the X tests: a virtual display, key presses, OpenGL
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
