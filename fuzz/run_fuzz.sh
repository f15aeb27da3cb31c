#!/usr/bin/env bash
# Runs one fuzz target the way CTest does: first every saved regression input once, then
# fuzzing for a bounded time from the seeds. Exits non-zero on a crash, leak, hang (an input
# taking more than 10 s), excessive allocation or sanitizer report.
#
#   run_fuzz.sh <target binary> <work dir> <seconds> [--seeds DIR]... [--regressions DIR]
#               [--dict FILE] [--max-len BYTES]
#
# --max-len raises libFuzzer's input length limit (1 MiB unless given) for targets whose seeds
# are larger, so that they are fuzzed whole instead of cut.
#
# The work dir gets corpus/ (emptied on every run, so that one run's findings do not change the
# next run's inputs) and artifacts/ (inputs that failed). Directories and a dictionary that do
# not exist are skipped. Under CI (CI=true) the fuzzing starts from a fixed seed, so that a CI
# run walks the same inputs every time and fails only on a regression; elsewhere each run draws
# a seed of its own. Long campaigns are run by hand (see README.md).
set -euo pipefail
binary=$1
work=$2
seconds=$3
shift 3
seeds=()
regressions=
dict=
max_len=
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) [ -d "$2" ] && seeds+=("$2"); shift 2 ;;
    --regressions) [ -d "$2" ] && regressions=$2; shift 2 ;;
    --dict) [ -f "$2" ] && dict=$2; shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    *) echo "run_fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/artifacts"
options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$work/artifacts/")
[ -n "$dict" ] && options+=(-dict="$dict")
[ -n "$max_len" ] && options+=(-max_len="$max_len")
[ "${CI:-}" = true ] && options+=(-seed=1)

if [ -n "$regressions" ]; then
  mapfile -t cases < <(find "$regressions" -type f ! -name '.*' | sort)
  if [ ${#cases[@]} -gt 0 ]; then
    echo "replaying ${#cases[@]} regression input(s) from $regressions"
    "$binary" "${options[@]}" "${cases[@]}"
  fi
fi

dirs=("$work/corpus" "${seeds[@]}")
[ -n "$regressions" ] && dirs+=("$regressions")
exec "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}"
