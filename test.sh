#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build,
# then the unit and end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (so the whole program runs under them), then a
# short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
# The set-up path itself first, with stand-ins for the package tools: it needs nothing
# that the install below provides.
[ -n "${ZB_SKIP_SETUP_TEST:-}" ] || tests/setup/install_path_test.sh
source deps/setup.sh
zb_install_packages
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZB_SANITIZE=ON \
  -DZB_CONTENT_FROM="$PWD/build" >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)
# The whole program under the sanitizers, two runs at a time at most (each is a game with
# its own display, slow under the sanitizers); content blocks kept until exit are not leaks.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$(( jobs < 2 ? jobs : 2 ))" -L e2e)
(cd build-asan && ctest --output-on-failure -j "$jobs" -L fuzz)
