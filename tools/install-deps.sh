#!/usr/bin/env bash
# Installs the Debian packages Quillory builds, runs and tests with (with --program: only those
# it builds, runs and is packaged with). Quiet and idempotent: only what is missing is installed, and
# `apt-get update` runs only when something is.
set -euo pipefail

# What building and running the program needs; --program installs only these.
packages=(
  build-essential cmake pkg-config ninja-build
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libx11-dev
  libwayland-dev wayland-protocols libxkbcommon-dev
  libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-nanum
  nettle-dev libdeflate-dev
)
# The tests, benchmarks, fuzzing and formatting; lavapipe (mesa-vulkan-drivers) so that
# validation is tried on zink too.
if [ "${1:-}" != --program ]; then
  packages+=(
    clang libclang-rt-14-dev clang-format pngcheck strace python3-lxml python3-junitparser piglit
    mesa-vulkan-drivers
    libgtest-dev libgmock-dev googletest libtag1-dev
    xvfb xauth x11-utils xdotool python3 groff-base chromium desktop-file-utils
    weston sway wtype grim
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
