#!/usr/bin/env bash
# Checks every tracked C and C++ file against the project's .clang-format
# with Debian's clang-format; fails, naming each file, on any drift.
# `clang-format -i <file>` puts a file right.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.cc' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \
    \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) -type f -print)
fi
# Checked in parallel, a batch of files per clang-format run.
mapfile -t drifted < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -r -P "$(nproc)" -n 16 sh -c '
      for f; do
        [ -f "$f" ] || continue
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
      done' _ | sort)
if [ ${#drifted[@]} -gt 0 ]; then
  echo "not formatted as .clang-format says (clang-format -i <file>):"
  printf '  %s\n' "${drifted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
