#!/usr/bin/env bash
# Makes the reference frames that --validate compares with: the kept frames of every demo (its
# record's checkedFrames), rendered off screen on llvmpipe with the virtual clock, at their full
# size, into data/references/. Run it after a demo lands or changes its frames,
# look at what changed, and commit it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quillory
# References are made on the software rasteriser, whatever GPU this machine has.
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
    "$build/bin/quillory" --make-references "$root/data/references" "$@"
