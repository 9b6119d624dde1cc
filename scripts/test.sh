#!/usr/bin/env bash
# Builds both configurations and runs every test. Exits non-zero on any
# failure. Installs what the machine lacks first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"
source "$root/scripts/wine-env.sh"

start=$(date +%s)

echo "== linux (ASan + UBSan)"
cmake -S "$root" -B "$build/linux" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON >/dev/null
cmake --build "$build/linux" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build/linux" --output-on-failure -j "$jobs"

echo "== generation under ThreadSanitizer"
KESTREL_BUILD_DIR="$build" bash "$root/scripts/tsan.sh"

echo "== fuzz targets (clang, 20 s each on their seed corpora)"
KESTREL_BUILD_DIR="$build" bash "$root/scripts/fuzz.sh" 20

echo "== win (mingw-w64, tests under Wine)"
cmake -S "$root" -B "$build/win" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build/win" -j "$jobs"
trap kestrel_wine_stop EXIT
kestrel_wine_start "$build/win"
ctest --test-dir "$build/win" --output-on-failure -j "$jobs"

echo "== kestrel-mcp under a real MCP client"
bash "$root/scripts/mcp-session.sh" "$build/win" --check

echo "== on-device model demo"
bash "$root/scripts/model-demo.sh" "$build/win"

echo "== all tests passed in $(( $(date +%s) - start )) s"
