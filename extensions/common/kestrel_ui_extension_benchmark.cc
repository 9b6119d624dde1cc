// The allowlist test after its one-time set-up: the UI extension's hashed
// id, an id of the switch, and an id that is neither.

#include "benchmark/benchmark.h"
#include "extensions/common/hashed_extension_id.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {
namespace {

void RunAllowlist(benchmark::State& state, const HashedExtensionId& id) {
  ScopedAllowlistedExtensionIdsForTest allowlist(
      "abcdefghijklmnopabcdefghijklmnop, bbcdefghijklmnopabcdefghijklmnop");
  AllowlistHasUiExtension(id);
  for (auto _ : state)
    benchmark::DoNotOptimize(AllowlistHasUiExtension(id));
}

void BM_AllowlistHasUiExtension_UiId(benchmark::State& state) {
  RunAllowlist(state, HashedExtensionId(kUiExtensionId));
}
BENCHMARK(BM_AllowlistHasUiExtension_UiId);

void BM_AllowlistHasUiExtension_SwitchId(benchmark::State& state) {
  RunAllowlist(state, HashedExtensionId("bbcdefghijklmnopabcdefghijklmnop"));
}
BENCHMARK(BM_AllowlistHasUiExtension_SwitchId);

void BM_AllowlistHasUiExtension_OtherId(benchmark::State& state) {
  RunAllowlist(state, HashedExtensionId("cbcdefghijklmnopabcdefghijklmnop"));
}
BENCHMARK(BM_AllowlistHasUiExtension_OtherId);

// The process's own switch list, read on the first call.
void BM_AllowlistHasUiExtension_FromSwitch(benchmark::State& state) {
  const HashedExtensionId id("cbcdefghijklmnopabcdefghijklmnop");
  AllowlistHasUiExtension(id);
  for (auto _ : state)
    benchmark::DoNotOptimize(AllowlistHasUiExtension(id));
}
BENCHMARK(BM_AllowlistHasUiExtension_FromSwitch);

}  // namespace
}  // namespace extensions
