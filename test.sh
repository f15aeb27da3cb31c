#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing),
# builds the sanitizer build in build-check/ and runs every test, then builds the fuzz targets
# with clang in build-fuzz/ and runs each for a bounded time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc)
cmake --preset check >/dev/null
cmake --build --preset check -j "$jobs"
ctest --preset check -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
