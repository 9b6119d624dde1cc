#!/usr/bin/env bash
# Builds, once, the libraries the Windows configuration takes from Debian's
# source packages (Debian ships them for Linux only). Each script in
# scripts/win-deps/ builds one library into <build>/win-deps/<name>/ and does
# nothing when it is already there; the Windows configuration finds them
# through KESTREL_WIN_DEPS_DIR.
#
#   scripts/win-deps.sh <build>
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 <build>}
mkdir -p "$build/win-deps"
shopt -s nullglob
for script in "$root"/scripts/win-deps/*.sh; do
  bash "$script" "$build/win-deps" "$build/debian-src"
done
