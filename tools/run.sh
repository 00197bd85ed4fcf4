#!/usr/bin/env bash
# The main job on a fresh machine: build the program (not the tests), then start the launcher,
# which runs the particle fountain for its 500 frames and ends. With a display it opens a window;
# without one it renders off screen and saves frames 0, 64, 250 and 499 as PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" --program
build=${QUILLORY_BUILD_DIR:-$root/build}
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  exec "$build/bin/quillory" "$@"
fi
frames="$root/out/frames"
status=0
"$build/bin/quillory" --headless --capture "$frames" --capture-frames 0,64,250,499 "$@" || status=$?
echo
echo "No display: rendered off screen. Frames saved in $frames:"
ls "$frames"
exit $status
