#!/usr/bin/env bash
# Everything the tests need on a fresh machine: packages, a build, its Debian package, the test
# suites; then the decoding, tag, track-list and start-up suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/tools/build.sh" -DQUILLORY_TESTS=ON
# The package too, so that its suite reads back the package of this very build.
"$root/tools/package.sh" >/dev/null
(cd "${QUILLORY_BUILD_DIR:-$root/build}" && ctest -j "$jobs" --output-on-failure --timeout 600)

if [ "${QUILLORY_SKIP_SANITIZERS:-0}" != 1 ]; then
  asan="$root/build-sanitize"
  QUILLORY_BUILD_DIR="$asan" "$root/tools/build.sh" -DQUILLORY_TESTS=ON -DQUILLORY_SANITIZE=ON
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Mesa keeps allocations until exit that are not ours to account for: leak checking is off
  # for the whole suite and on for the suites that never touch GL.
  (cd "$asan" && ASAN_OPTIONS=detect_leaks=0 ctest -j "$jobs" --output-on-failure --timeout 900 \
      -LE whole_suite)
  (cd "$asan" && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure --timeout 900 \
      -R "$(cat "$root/tests/gl_free_suites.txt" | paste -sd'|')")
fi
