#!/usr/bin/env bash
# The main job: builds the Windows programs, starts the stand-in browser and
# runs kestrel-mcp under a real MCP client that lists the browser's tools
# and calls one; then runs the engine library's on-device model service on
# stand-in models (scripts/model-demo.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/win" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build/win" -j "$(nproc)" \
  --target kestrel-mcp kestrel-mcp-wine-testing kestrel_browser_standin \
  kestrel_engine kestrel_model_demo >/dev/null

source "$root/scripts/wine-env.sh"
trap kestrel_wine_stop EXIT
bash "$root/scripts/mcp-session.sh" "$build/win"
bash "$root/scripts/model-demo.sh" "$build/win"
