#!/usr/bin/env bash
# The main job: kestrel-mcp against the stand-in browser under a real MCP
# client. Until the companion lands this builds the Windows deliverables'
# configuration only.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/win" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build/win" -j "$(nproc)"
echo "kestrel-mcp is not built yet: only the platform layer exists so far."
