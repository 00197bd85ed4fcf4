#!/usr/bin/env bash
# Builds the Debian package of Quillory: configures the build folder (build/, or
# $QUILLORY_BUILD_DIR) as tools/build.sh does, builds the program with its sample storage card
# and manual page, and lets CPack pack what `cmake --install` puts under /usr. Prints the
# package's path; install it with `sudo apt-get install ./build/quillory_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
build=${QUILLORY_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --target quillory -j "$(nproc)"
rm -f "$build"/quillory_*.deb
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >/dev/null)
rm -rf "$build/_CPack_Packages"
package=$(ls "$build"/quillory_*.deb)
echo "$package"
