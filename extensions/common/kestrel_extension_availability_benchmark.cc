// The cost of building the feature providers and of one API availability
// test: kestrelPrivate from a privileged page of the UI extension.

#include <string>

#include "base/json/json_reader.h"
#include "benchmark/benchmark.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/extension.h"
#include "extensions/common/extension_api.h"
#include "extensions/common/features/feature_provider.h"

namespace extensions {
namespace {

void BM_FeatureProviderStaticConstruction(benchmark::State& state) {
  for (auto _ : state) {
    FeatureProvider::FeatureProviderStatic providers;
    benchmark::DoNotOptimize(providers.GetProvider("api"));
  }
}
BENCHMARK(BM_FeatureProviderStaticConstruction);

void BM_KestrelPrivateFromPrivilegedPage(benchmark::State& state) {
  std::optional<base::Value::Dict> manifest = base::JSONReader::ReadDict(
      R"({"manifest_version": 3, "permissions": ["kestrelPrivate"]})");
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, mojom::ManifestLocation::kComponent,
                        Extension::NO_FLAGS, kestrel::kUiExtensionId, &error);
  // Built before the loop: the providers are the process's.
  FeatureProvider::GetApiFeatures();
  for (auto _ : state) {
    Feature::Availability availability = ExtensionAPI::IsAvailable(
        "kestrelPrivate", extension.get(),
        mojom::ContextType::kPrivilegedExtension, Feature::WIN_PLATFORM);
    benchmark::DoNotOptimize(availability.is_available());
  }
  if (!ExtensionAPI::IsAvailable("kestrelPrivate", extension.get(),
                                 mojom::ContextType::kPrivilegedExtension,
                                 Feature::WIN_PLATFORM)
           .is_available()) {
    state.SkipWithError("kestrelPrivate is not available");
  }
}
BENCHMARK(BM_KestrelPrivateFromPrivilegedPage);

}  // namespace
}  // namespace extensions
