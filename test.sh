#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing), checks the
# layout of every source file (scripts/check-format.sh) and runs clang-tidy over the files that
# changed since the tree was last found clean (scripts/check-tidy.sh), then builds and runs, one
# after the other: the fuzz targets with clang in build-fuzz/ (each for a bounded time), every test in the
# plain optimised build in build/ (faults that the sanitizers do not see, such as a freed node
# walked inside the C++ library, crash there), under ThreadSanitizer in build-tsan/ and under
# AddressSanitizer in build-check/. Exits non-zero on any failure.
# In each build the program's libraries keep the build's own flags; test code (the tests and the
# testing/ libraries) is compiled with line tables only, the tests unoptimised and eight files
# to a unit, with a precompiled header per set of flags; the program's libraries share one of
# their own (cmake/corvalen.cmake).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
# Every C and C++ file is laid out as .clang-format says.
bash scripts/check-format.sh
# The program's files that changed since the last whole clang-tidy run (and those that include a
# changed header) pass the checks of .clang-tidy, with the release build's compile commands.
cmake --preset release >/dev/null
bash scripts/check-tidy.sh
jobs=$(nproc)
# The unit tests spend much of their time waiting for the tools they run (mkfs, sgdisk, ImageMagick…)
# and for their image files: twice as many at once as there are cores kept the cores busy and ran a
# sample of them in three quarters of the time. The fuzz targets each run for a fixed time and keep
# a core each.
test_jobs=$((2 * jobs))
declare -A build_dir=([fuzz]=build-fuzz [release]=build [tsan]=build-tsan [check]=build-check)
# The unit tests under AddressSanitizer run last, so that their summary closes the output.
for preset in fuzz release tsan check; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [[ "$preset" == fuzz ]]; then
    ctest --preset "$preset" -j "$jobs"
  else
    ctest --preset "$preset" -j "$test_jobs"
  fi
  # On CI a build whose tests passed is removed before the next one is made: the four builds
  # together outgrow a CI machine's disk.
  if [[ "${CI:-}" == true && "$preset" != check ]]; then
    rm -rf "${build_dir[$preset]}"
  fi
done
