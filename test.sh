#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing), builds the
# AddressSanitizer build in build-check/, the ThreadSanitizer build in build-tsan/ and the fuzz
# targets with clang in build-fuzz/, runs each fuzz target for a bounded time, then every test
# under ThreadSanitizer and every test under AddressSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in check tsan fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset fuzz -j "$jobs"
ctest --preset tsan -j "$jobs"
# The unit tests under AddressSanitizer run last, so that their summary closes the output.
ctest --preset check -j "$jobs"
