#!/usr/bin/env bash
# Runs one fuzz target the way CTest does: first every saved regression input once, then
# fuzzing for a bounded time from the seeds. Exits non-zero on a crash, leak, hang (an input
# taking more than 10 s) or sanitizer report.
#
#   run_fuzz.sh <target binary> <work corpus dir> <seed dir>... <regression dir> <seconds>
#
# Failing inputs are written to <work corpus dir>/../../artifacts/<target>/. Seed and
# regression directories that do not exist are skipped. The work corpus starts
# empty on every run, so that one run's findings do not change the next run's inputs.
set -euo pipefail
binary=$1
corpus=$2
shift 2
args=("$@")
seconds=${args[-1]}
regressions=${args[-2]}
seeds=("${args[@]:0:${#args[@]}-2}")

# Inputs that fail are kept in artifacts/<target>/ beside the work corpus.
artifacts=$(cd "$(dirname "$corpus")/.." && pwd)/artifacts/$(basename "$corpus")
mkdir -p "$artifacts"
options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$artifacts/")

if [ -d "$regressions" ]; then
  mapfile -t cases < <(find "$regressions" -type f ! -name '.*' | sort)
  if [ ${#cases[@]} -gt 0 ]; then
    echo "replaying ${#cases[@]} regression input(s) from $regressions"
    "$binary" "${options[@]}" "${cases[@]}"
  fi
fi

rm -rf "$corpus"
mkdir -p "$corpus"
dirs=("$corpus")
for d in "${seeds[@]}"; do
  [ -d "$d" ] && dirs+=("$d")
done
[ -d "$regressions" ] && dirs+=("$regressions")
exec "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}"
