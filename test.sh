#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing), builds the
# AddressSanitizer build in build-check/, the ThreadSanitizer build in build-tsan/, the plain
# optimised build in build/ and the fuzz targets with clang in build-fuzz/, runs each fuzz target
# for a bounded time, then every test in the optimised build (faults that the sanitizers do not
# see, such as a freed node walked inside the C++ library, crash there), under ThreadSanitizer
# and under AddressSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in check tsan release fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset fuzz -j "$jobs"
ctest --preset release -j "$jobs"
ctest --preset tsan -j "$jobs"
# The unit tests under AddressSanitizer run last, so that their summary closes the output.
ctest --preset check -j "$jobs"
