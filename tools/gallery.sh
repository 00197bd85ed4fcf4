#!/usr/bin/env bash
# Refreshes doc/gallery.png, the contact sheet of every built demo that the README shows:
# a telling frame of each, rendered off screen on llvmpipe with the virtual clock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quillory
mkdir -p "$root/doc"
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
    "$build/bin/quillory" --gallery "$root/doc/gallery.png" "$@"
echo "doc/gallery.png refreshed"
