#!/usr/bin/env bash
# The generation path of the on-device model backend under ThreadSanitizer:
# a Linux build with -fsanitize=thread in build/tsan of the test binary
# that holds generation, prompt building and streamed decoding, with those
# tests run there (the answer streams in on the runtime's decode thread
# while the generating thread waits), and of the one-time accessor's own
# binary (its first calls race on purpose).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}
tests='KestrelGenerat*:KestrelPrompt*:KestrelOutputDecoding*:KestrelDidiveMlAccessorTest.*'
bin="$build/tsan/services/on_device_model/kestrel"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/tsan" -G Ninja -DKESTREL_DCHECK_ALWAYS_ON=ON -DKESTREL_SANITIZER=thread >/dev/null
cmake --build "$build/tsan" -j "$(nproc)" --target kestrel_on_device_model_unittests \
  kestrel_didive_ml_accessor_unittests

# ThreadSanitizer needs the low-entropy address layout that some kernels no
# longer give by default; without address randomisation it always has it.
run=()
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"${run[@]}" "$bin/kestrel_on_device_model_unittests" --gtest_filter="$tests"
"${run[@]}" "$bin/kestrel_didive_ml_accessor_unittests"
