#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, Linux, ASan + UBSan) and runs each
# for the given number of seconds (default 30) on a copy of its seed
# corpus, all at once. Exits non-zero when a target finds a crash, a leak,
# a timeout or an out-of-memory; the input is kept in the run folder.
#
#   scripts/fuzz.sh [seconds]
#
# KESTREL_FUZZ_RUNS names a folder to keep the runs in (default: a fresh
# temporary folder, removed when every target passed); the committed
# corpora are never written to.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}/fuzz
seconds=${1:-30}

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DKESTREL_FUZZ=ON -DKESTREL_DCHECK_ALWAYS_ON=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null

# target binary (relative to the build folder) and its seed corpus (several
# folders separated by commas).
targets=(
  "platform/base/json_fuzzer:platform/base/json/fuzz/corpus"
  "platform/url/gurl_fuzzer:platform/url/fuzz/corpus"
  "platform/jinja/jinja_fuzzer:platform/jinja/fuzz/corpus"
  "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_fuzzer:didive/browser/kestrel_mcp/fuzz/owner_config_corpus"
  "didive/browser/kestrel_mcp/kestrel_mcp_companion_server_fuzzer:didive/browser/kestrel_mcp/fuzz/companion_server_corpus"
  "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge_fuzzer:didive/browser/kestrel_mcp/fuzz/browser_bridge_corpus"
  "third_party/blink/renderer/platform/widget/compositing/tile_budget_fraction_fuzzer:third_party/blink/renderer/platform/widget/compositing/fuzz/corpus"
  "extensions/kestrel_extension_manifest_fuzzer:extensions/common/fuzz/manifest_corpus"
  "third_party/blink/renderer/core/grammar_segments_fuzzer:third_party/blink/renderer/core/editing/spellcheck/fuzz/grammar_segments_corpus"
  "third_party/blink/renderer/core/web_preferences_reader_fuzzer:third_party/blink/public/mojom/webpreferences/fuzz/corpus"
  "services/device/geolocation/network_location_response_fuzzer:services/device/geolocation/fuzz/corpus"
  "content/partition_proxy_fuzzer:content/browser/fuzz/partition_proxy_corpus"
  "platform/base/json_differential_fuzzer:platform/base/json/fuzz/differential_corpus,platform/base/json/fuzz/corpus,didive/browser/kestrel_mcp/fuzz/owner_config_corpus,didive/browser/kestrel_mcp/fuzz/companion_server_corpus,didive/browser/kestrel_mcp/fuzz/browser_bridge_corpus"
  "extensions/argument_validator_fuzzer:platform/extensions/renderer/bindings/fuzz/corpus"
  "third_party/blink/renderer/core/grammar_reply_fuzzer:third_party/blink/renderer/core/editing/spellcheck/fuzz/grammar_reply_corpus"
  "content/kestrel_devtools_service_worker_fuzzer:content/browser/devtools/protocol/fuzz/corpus"
  "content/notification_mute_rules_fuzzer:content/browser/notifications/fuzz/mute_rules_corpus"
  "third_party/blink/renderer/core/text_suggestion_backend_fuzzer:third_party/blink/renderer/core/editing/suggestion/fuzz/backend_corpus"
  "third_party/blink/renderer/core/mouse_event_fuzzer:third_party/blink/renderer/core/input/fuzz/mouse_event_corpus"
  "platform/third_party/blink/paint_op_line_fuzzer:platform/third_party/blink/renderer/platform/graphics/fuzz/paint_op_corpus"
  "content/websocket_token_fuzzer:content/browser/websockets/fuzz/websocket_token_corpus"
)

names=()
for t in "${targets[@]}"; do
  names+=("$(basename "${t%%:*}")")
done
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"

if [ -n "${KESTREL_FUZZ_RUNS:-}" ]; then
  runs=$KESTREL_FUZZ_RUNS
  keep_runs=1
else
  runs=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-fuzz.XXXXXX")
  keep_runs=0
fi
mkdir -p "$runs"
echo "fuzzing ${seconds} s per target, runs in $runs"

pids=()
for t in "${targets[@]}"; do
  binary=$build/${t%%:*}
  name=$(basename "$binary")
  dir=$runs/$name
  mkdir -p "$dir/corpus" "$dir/artifacts"
  IFS=, read -r -a corpora <<<"${t#*:}"
  for corpus in "${corpora[@]}"; do
    cp --backup=numbered "$root/$corpus"/* "$dir/corpus/"
  done
  (cd "$dir" && "$binary" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=artifacts/ \
     corpus >log.txt 2>&1) &
  pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    stats=$(grep -E '^stat::number_of_executed_units' "$runs/$name/log.txt" || true)
    cov=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$runs/$name/log.txt" | tail -n1 |
          grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    echo "$name: ok (${stats#stat::number_of_executed_units: } runs, $cov)"
  else
    status=1
    echo "$name: FAILED; log and input in $runs/$name"
    grep -E 'ERROR|SUMMARY|Test unit written' "$runs/$name/log.txt" || true
  fi
done
# A temporary folder goes when every target passed; a failure keeps it.
if [ $status -eq 0 ] && [ $keep_runs -eq 0 ]; then
  rm -rf "$runs"
fi
exit $status
