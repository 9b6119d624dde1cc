#!/usr/bin/env bash
# The include path holds both the project root and platform/, so a file
# that existed in both trees would make an include pick either one. Fails,
# naming each pair, when a path below platform/ also exists at the root.
# Only the build files and folder notes that every folder has
# (CMakeLists.txt, README.md) may exist in both.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
status=0
while IFS= read -r -d '' file; do
  rel=${file#"$root/platform/"}
  case ${rel##*/} in
    CMakeLists.txt | README.md) continue ;;
  esac
  if [ -e "$root/$rel" ]; then
    echo "in both trees: platform/$rel and $rel"
    status=1
  fi
done < <(find "$root/platform" -type f -print0)
if [ $status -eq 0 ]; then
  echo "no path exists both at the root and below platform/"
fi
exit $status
