#!/usr/bin/env bash
# Rewrites the README's option table from launcher/option_table.h (the manual page's options are
# written by the build). Run it after changing an option; the test OptionTable.IsTheReadmes
# fails until the README is rewritten and committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target quillory_docs >/dev/null
"$build/tools/quillory_docs" readme "$root/README.md"
