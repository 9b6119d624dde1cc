#!/usr/bin/env bash
# Builds both configurations and runs every test. Exits non-zero on any
# failure. Installs what the machine lacks first. Prints a line per stage
# with its time, and a failing stage's output; every stage's full output is
# in build/logs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}
jobs=$(nproc)

source "$root/scripts/steps.sh"
source "$root/scripts/wine-env.sh"
kestrel_steps_init "$build/logs"
kestrel_on_exit kestrel_wine_stop

kestrel_step "installing what the machine lacks" install \
  bash "$root/scripts/install-deps.sh"

start=$SECONDS

kestrel_step "formatting (.clang-format)" format bash "$root/scripts/check-format.sh"
kestrel_step "one include tree for each path" include-trees \
  bash "$root/scripts/check-tree.sh"

# Every GoogleTest binary runs its tests in a shuffled order; the seed is
# printed so that a failing order can be run again.
seed=${KESTREL_TEST_SEED:-$((RANDOM % 99999 + 1))}
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed
echo "tests run shuffled with seed $seed (KESTREL_TEST_SEED=$seed repeats the order)"

kestrel_step "linux: configuring (ASan + UBSan)" linux-configure \
  cmake -S "$root" -B "$build/linux" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON
kestrel_step "linux: building" linux-build \
  cmake --build "$build/linux" -j "$jobs"
kestrel_step --full "linux: tests" linux-tests \
  env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build/linux" --output-on-failure -j "$jobs"

kestrel_step "generation tests under ThreadSanitizer" tsan \
  env KESTREL_BUILD_DIR="$build" bash "$root/scripts/tsan.sh"

kestrel_step --full "fuzz targets (clang, 20 s each on their seed corpora)" \
  fuzz env KESTREL_BUILD_DIR="$build" bash "$root/scripts/fuzz.sh" 20

kestrel_step "win: libraries from Debian source" win-deps \
  bash "$root/scripts/win-deps.sh" "$build"
kestrel_step "win: configuring (mingw-w64)" win-configure \
  cmake -S "$root" -B "$build/win" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON \
  -DKESTREL_WIN_DEPS_DIR="$build/win-deps" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
kestrel_step "win: building" win-build cmake --build "$build/win" -j "$jobs"
kestrel_wine_start "$build/win"
kestrel_step --full "win: tests under Wine" win-tests \
  ctest --test-dir "$build/win" --output-on-failure -j "$jobs"
kestrel_wine_stop

# The run command, as a user runs it but with its session's checks, and the
# soak run: they must leave no process of their Wine prefix running and
# nothing new in the tree.
tree_state() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" status --porcelain
  fi
}
tree_before=$(tree_state)
kestrel_step --full "run command (kestrel-mcp under a real MCP client, on-device model demo, grammar demo)" \
  run env KESTREL_BUILD_DIR="$build" bash "$root/scripts/run.sh" --check
# A short soak run under browser faults, as a smoke check (tools/soak/run.sh
# runs ten minutes by default).
kestrel_step --full "soak run of kestrel-mcp under faults (30 s)" soak \
  bash "$root/tools/soak/run.sh" "$build/win" --seconds 30
leftovers=$(kestrel_wine_leftovers "$build/win/wineprefix")
if [ -n "$leftovers" ]; then
  echo "run command and soak run: FAILED: Wine processes left running:"
  echo "$leftovers"
  exit 1
fi
tree_after=$(tree_state)
if [ "$tree_before" != "$tree_after" ]; then
  echo "run command and soak run: FAILED: the source tree changed (git status):"
  diff <(echo "$tree_before") <(echo "$tree_after") || true
  exit 1
fi
echo "run command and soak run: no process left running, the tree as it was"

echo "all tests passed in $((SECONDS - start)) s"
