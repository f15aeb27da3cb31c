#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's source files (not the tests,
# test support, fuzz targets, benchmarks or tools), with the compile commands of a configured
# build (build/ unless BUILD_DIR says otherwise). Prints each finding once, as file:line:col with
# clang-tidy's explanation, and exits non-zero on any.
#
# A run over every file costs about 2 CPU-seconds a file, most of it spent matching the checks
# against the C++ library's headers, some 35 CPU-minutes in all: more than CI can spend. So by
# default it checks what changed since the commit named in .clang-tidy-base, the last commit at
# which every file was found clean: each of the program's .cpp files that changed since then
# (committed or not), and each one that includes, directly or through other headers, a header
# or .inc file that changed since then. Every file is checked when .clang-tidy changed since
# then, or when that commit is missing (a shallow clone).
# Until the next whole run this does not see findings that come from outside the tree's files:
# changed compile flags or definitions (CMake files), another clang-tidy or C++ library, headers
# reached other than by a plain #include "..." of the tree.
#
#     scripts/check-tidy.sh                    the files changed since .clang-tidy-base
#     scripts/check-tidy.sh --all              every file of the program; when all are clean and
#                                              nothing is uncommitted, writes HEAD into
#                                              .clang-tidy-base (commit it)
#     scripts/check-tidy.sh disk_admin/a.cpp   the files given
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/compile_commands.json" ] || { echo "configure $build first (cmake --preset release)" >&2; exit 2; }
mapfile -t program < <(git ls-files '*.cpp' | grep -Ev '(_test\.cpp$|/testing/|^(fuzz|bench|tools|tests)/)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mode=changed
if [ "${1:-}" = --all ]; then
  mode=all
elif [ $# -gt 0 ]; then
  mode=given
fi
if [ "$mode" = given ]; then
  files=("$@")
elif [ "$mode" = all ]; then
  files=("${program[@]}")
else
  base=$(cat .clang-tidy-base 2>/dev/null || true)
  if [ -z "$base" ] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    echo "check-tidy: the last clean commit (${base:-none}) is not in this repository: checking every file" >&2
    files=("${program[@]}")
  elif ! git diff --quiet "$base" -- .clang-tidy; then
    echo "check-tidy: .clang-tidy changed since $base: checking every file" >&2
    files=("${program[@]}")
  else
    { git diff --no-renames --name-only "$base" --; git ls-files --others --exclude-standard; } >"$work/changed"
    printf '%s\n' "${program[@]}" >"$work/program"
    # The program's files that changed or that include a changed file; the include graph is read
    # from the files' #include "..." lines, resolved against the including file's folder, then
    # against the top of the tree, as the compiler's -I of the top does.
    mapfile -t files < <(python3 - "$work/program" "$work/changed" <<'PY'
import os, re, sys
program = open(sys.argv[1]).read().split()
changed = set(open(sys.argv[2]).read().split())
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
edges = {}
def includes(path):
    if path not in edges:
        try:
            text = open(path, errors="replace").read()
        except OSError:
            text = ""
        found = []
        for name in include.findall(text):
            for candidate in (os.path.normpath(os.path.join(os.path.dirname(path), name)), os.path.normpath(name)):
                if os.path.isfile(candidate):
                    found.append(candidate)
                    break
        edges[path] = found
    return edges[path]
def reaches_changed(path):
    seen, todo = {path}, [path]
    while todo:
        for name in includes(todo.pop()):
            if name in changed:
                return True
            if name not in seen:
                seen.add(name)
                todo.append(name)
    return False
for path in program:
    if path in changed or reaches_changed(path):
        print(path)
PY
    )
    echo "check-tidy: ${#files[@]} of the program's ${#program[@]} files changed since $base or include a changed file" >&2
  fi
fi
if [ ${#files[@]} -gt 0 ]; then
  # The build's precompiled headers are GCC's: clang-tidy is given the commands without them.
  python3 - "$build/compile_commands.json" "$work/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    e["command"] = re.sub(r" -include \S*cmake_pch\.hxx| -Winvalid-pch", "", e["command"])
json.dump(entries, open(sys.argv[2], "w"))
PY
  jobs=$(nproc)
  # The largest files first and a few files to a process, so that the last ones to finish are
  # short and every core is kept busy to the end.
  batch=$(((${#files[@]} + 4 * jobs - 1) / (4 * jobs)))
  [ "$batch" -le 8 ] || batch=8
  mkdir "$work/out"
  status=0
  ls -S -- "${files[@]}" | tr '\n' '\0' |
    xargs -0 -P "$jobs" -n "$batch" sh -c 'clang-tidy -p "$0" --quiet "$@" >"$(mktemp -p "$0/out")" 2>&1' "$work" ||
    status=$?
  # A finding in a header is reported by every file that includes it: each is printed once.
  python3 - "$PWD" "$work/out" <<'PY' || status=1
import os, re, sys
top, out = sys.argv[1] + "/", sys.argv[2]
head = re.compile(r"^\S.*?:\d+:\d+: (error|warning): ")
count = re.compile(r"^\d+ (warning|error)s? generated\.$")
seen, blocks, other = set(), [], []
for name in sorted(os.listdir(out)):
    block = other
    for line in open(os.path.join(out, name), errors="replace"):
        line = line.rstrip("\n").replace(top, "")
        if head.match(line):
            block = None if line in seen else [line]
            if block is not None:
                seen.add(line)
                blocks.append(block)
        elif block is not None and not count.match(line):
            block.append(line)
for block in blocks:
    print("\n".join(block))
print("\n".join(other), end="\n" if other else "")
sys.exit(1 if blocks else 0)
PY
  if [ "$status" -ne 0 ]; then
    echo "check-tidy: clang-tidy found faults (above); mend them, or, where a check is wrong about a line, say why in a NOLINT comment" >&2
    exit 1
  fi
fi
if [ "$mode" = all ]; then
  if git diff --quiet HEAD -- && [ -z "$(git ls-files --others --exclude-standard -- '*.cpp' '*.h' '*.inc')" ]; then
    git rev-parse HEAD >.clang-tidy-base
    echo "check-tidy: every file is clean at $(git rev-parse --short HEAD), written to .clang-tidy-base"
  else
    echo "check-tidy: every file is clean, but the working tree has uncommitted changes: .clang-tidy-base is left as it is" >&2
  fi
fi
