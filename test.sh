#!/usr/bin/env bash
# Installs what the build and the tests need (on Debian, when something is missing), checks the
# layout of every source file (scripts/check-format.sh) and runs clang-tidy over the files that
# changed since the tree was last found clean (scripts/check-tidy.sh), then builds and runs, one
# after the other: the fuzz targets with clang in build-fuzz/ (each for a bounded time), every test in the
# plain optimised build in build/ (faults that the sanitizers do not see, such as a freed node
# walked inside the C++ library, crash there), under ThreadSanitizer in build-tsan/ and under
# AddressSanitizer in build-check/; each build is made while the one before it is tested. Exits
# non-zero on any failure.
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

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

run_tests() {
  if [[ "$1" == fuzz ]]; then
    ctest --preset "$1" -j "$jobs"
  else
    ctest --preset "$1" -j "$test_jobs"
  fi
}

# The builds and their test runs form a pipeline: while one build's tests run, the next build is
# made beside them at the lowest scheduling priority, so that it takes only the processor time the
# tests leave (they wait for their image files and tools much of the time) and their timing is
# the same as alone. Its output is shown once the tests are done. The unit tests under
# AddressSanitizer run last, so that their summary closes the output.
presets=(fuzz release tsan check)
build_pid=
# A build still running when this script ends (a test run failed, or it was interrupted) is stopped.
trap '[[ -n "$build_pid" ]] && kill -- "-$build_pid" 2>/dev/null; true' EXIT
build "${presets[0]}"
for ((i = 0; i < ${#presets[@]}; i++)); do
  preset=${presets[i]}
  next=${presets[i + 1]:-}
  if [[ -n "$next" ]]; then
    build_log=$(mktemp)
    # In a session of its own (setsid), so that its whole process group can be stopped.
    nice -n 19 setsid bash -c 'cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$2"' \
      build "$next" "$jobs" >"$build_log" 2>&1 &
    build_pid=$!
  fi
  tests_status=0
  run_tests "$preset" || tests_status=$?
  if ((tests_status != 0)); then
    exit "$tests_status"
  fi
  if [[ -n "$next" ]]; then
    build_status=0
    wait "$build_pid" || build_status=$?
    build_pid=
    cat "$build_log"
    rm -f "$build_log"
    if ((build_status != 0)); then
      echo "test.sh: the $next build failed" >&2
      exit "$build_status"
    fi
  fi
  # On CI a build whose tests passed is removed once the next one is made: the four builds
  # together outgrow a CI machine's disk, two at a time fit.
  if [[ "${CI:-}" == true && -n "$next" ]]; then
    rm -rf "${build_dir[$preset]}"
  fi
done
