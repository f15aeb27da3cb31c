#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing),
# builds the sanitizer build in build-check/ and the fuzz targets with clang in build-fuzz/, runs
# each fuzz target for a bounded time and then every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc)
cmake --preset check >/dev/null
cmake --build --preset check -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
# The unit tests run last, so that their summary closes the output.
ctest --preset check -j "$jobs"
