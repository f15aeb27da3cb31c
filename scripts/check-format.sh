#!/usr/bin/env bash
# Checks that every C and C++ file of the tree is laid out as .clang-format says (clang-format
# rewrites none of them); with --fix it rewrites those that differ. The test fixtures' sources are
# kept as the tools that made the fixtures need them.
#
#     scripts/check-format.sh          exits non-zero and names each file that differs
#     scripts/check-format.sh --fix    formats every file in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' | grep -v '^tests/fixtures/')
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run --Werror 2>"$report"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run scripts/check-format.sh --fix" >&2
  exit 1
fi
