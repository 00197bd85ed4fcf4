#!/usr/bin/env bash
# Configures and builds Quillory into build/ (or $QUILLORY_BUILD_DIR), installing the Debian
# packages it needs first. With --program, only the program and its sample storage card are
# built (and only the packages they need installed); a build folder made that way leaves the
# test suites out until a later build asks for them with -DQUILLORY_TESTS=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
if [ "${1:-}" = --program ]; then
  shift
  "$root/tools/install-deps.sh" --program
  configure=()
  [ -f "$build/CMakeCache.txt" ] || configure=(-DQUILLORY_TESTS=OFF)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" "$@" \
    >/dev/null
  cmake --build "$build" -j "$(nproc)" --target quillory
else
  "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi
