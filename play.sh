#!/usr/bin/env bash
# Installs what is missing, builds the game and its archives (no tests, fuzz targets or
# benchmarks), and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source deps/setup.sh
zb_install_packages
# Configure once; afterwards ninja re-runs cmake by itself when a CMakeLists.txt changes.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target zembricks content
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: no display found (DISPLAY and WAYLAND_DISPLAY are empty): start it from a desktop session." >&2
  exit 1
fi
exec ./build/zembricks "$@"
