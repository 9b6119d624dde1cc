#!/usr/bin/env bash
# The main job: builds the Windows programs, starts the stand-in browser and
# runs kestrel-mcp under a real MCP client that lists the browser's tools
# and calls one; then runs the engine library's on-device model service on
# stand-in models (scripts/model-demo.sh) and its page renderer on a page
# session of the grammar assistant (scripts/grammar-demo.sh).
#
#   scripts/run.sh [--check]
#
# With --check the MCP session also checks what it shows (the test command
# runs it so). Nothing started here outlives the script: the Wine server of
# the build's prefix, and every Wine process with it, is stopped on every
# way out, Ctrl-C included. Each step's output is in build/logs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}
mode=${1:-}

source "$root/scripts/steps.sh"
source "$root/scripts/wine-env.sh"
kestrel_steps_init "$build/logs"
kestrel_on_exit kestrel_wine_stop

kestrel_step "installing what the machine lacks" install \
  bash "$root/scripts/install-deps.sh"
kestrel_step "building the libraries from Debian source" win-deps \
  bash "$root/scripts/win-deps.sh" "$build"
kestrel_step "configuring the Windows build" win-configure \
  cmake -S "$root" -B "$build/win" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON \
  -DKESTREL_WIN_DEPS_DIR="$build/win-deps" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
kestrel_step "building the Windows programs" win-build-run \
  cmake --build "$build/win" -j "$(nproc)" \
  --target kestrel-mcp kestrel-mcp-wine-testing kestrel_browser_standin \
  kestrel_engine kestrel_model_demo kestrel_grammar_demo
# The grammar badge's pictures are drawn on Linux (no cairo for mingw-w64).
kestrel_step "configuring the Linux pictures tool" pictures-configure \
  cmake -S "$root" -B "$build/linux-tools" -G Ninja -DKESTREL_SANITIZER=none
kestrel_step "building the Linux pictures tool" pictures-build \
  cmake --build "$build/linux-tools" -j "$(nproc)" --target grammar_badge_snapshot

start=$SECONDS
kestrel_wine_start "$build/win"
echo "starting Wine: ok ($((SECONDS - start)) s)"

bash "$root/scripts/mcp-session.sh" "$build/win" $mode
bash "$root/scripts/model-demo.sh" "$build/win"
bash "$root/scripts/grammar-demo.sh" "$build/win" \
  "$build/linux-tools/tools/grammar_badge_snapshot/grammar_badge_snapshot" $mode
