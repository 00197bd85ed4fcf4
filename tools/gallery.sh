#!/usr/bin/env bash
# Refreshes docs/gallery.png, the contact sheet of every built demo that the README shows:
# a telling frame of each, rendered off screen on llvmpipe with the virtual clock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quillory
mkdir -p "$root/docs"
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
    "$build/bin/quillory" --gallery "$root/docs/gallery.png" "$@"
echo "docs/gallery.png refreshed"
