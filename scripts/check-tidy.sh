#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's source files (not the tests,
# test support, fuzz targets, benchmarks or tools), or over the files given, with the compile
# commands of a configured build (build/ unless BUILD_DIR says otherwise). Exits non-zero on any
# finding. A whole run parses every file once more, about as long as building the program.
#
#     scripts/check-tidy.sh                    every file of the program
#     scripts/check-tidy.sh disk_admin/a.cpp   the files given
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/compile_commands.json" ] || { echo "configure $build first (cmake --preset release)" >&2; exit 2; }
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' | grep -Ev '(_test\.cpp$|/testing/|^(fuzz|bench|tools|tests)/)')
fi
# The build's precompiled headers are GCC's: clang-tidy is given the commands without them.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
python3 - "$build/compile_commands.json" "$commands/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    e["command"] = re.sub(r" -include \S*cmake_pch\.hxx| -Winvalid-pch", "", e["command"])
json.dump(entries, open(sys.argv[2], "w"))
PY
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 8 clang-tidy -p "$commands" --quiet
