#!/usr/bin/env bash
# Builds the Debian package of Quillory: configures the build folder (build/, or
# $QUILLORY_BUILD_DIR) as tools/build.sh does, builds the program with its sample storage card,
# manual page, menu entry and icon, and lets CPack pack what `cmake --install` puts under /usr.
# Prints the package's path; install it with `sudo apt-get install ./build/quillory_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Building the package needs what building the program does (CPack and dpkg-shlibdeps come with
# cmake and build-essential), not the test tools.
"$root/tools/install-deps.sh" --program
build=${QUILLORY_BUILD_DIR:-$root/build}
# A new build folder leaves the test suites out, which would need the test packages; one that
# has them keeps them.
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DQUILLORY_TESTS=OFF)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" "$@" \
  >/dev/null
cmake --build "$build" --target quillory -j "$(nproc)"
rm -f "$build"/quillory_*.deb
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >/dev/null)
rm -rf "$build/_CPack_Packages"
package=$(ls "$build"/quillory_*.deb)
echo "$package"
