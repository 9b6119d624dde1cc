#ifndef COMPONENTS_OPTIMIZATION_GUIDE_CORE_MODEL_EXECUTION_MANIFEST_SOLUTION_FACTORY_H_
#define COMPONENTS_OPTIMIZATION_GUIDE_CORE_MODEL_EXECUTION_MANIFEST_SOLUTION_FACTORY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/optimization_guide/proto/on_device_model_execution_config.pb.h"
#include "components/optimization_guide/public/mojom/on_device_feature.h"

namespace optimization_guide {

// The engine's switch that names a model file to use in place of the
// downloaded one.
inline constexpr char kOnDeviceModelExecutionOverride[] =
    "optimization-guide-ondevice-model-execution-override";
// Appends " /no_think" to the templates of the local-AI web APIs.
inline constexpr char kKestrelLocalAiWebApiNoThink[] =
    "kestrel-local-ai-webapi-no-think";

// What a model manifest says about one use case.
struct ManifestUseCase {
  mojom::OnDeviceFeature feature = mojom::OnDeviceFeature::kCompose;
  // A serialized proto::OnDeviceModelExecutionFeatureConfig.
  std::string execution_config;
  // The names of the assets the use case needs.
  std::vector<std::string> required_assets;
};

struct ModelManifest {
  // The names of the assets the manifest declares.
  std::vector<std::string> asset_names;
  std::vector<ManifestUseCase> use_cases;
};

// What serves one use case.
struct Solution {
  mojom::OnDeviceFeature feature = mojom::OnDeviceFeature::kCompose;
  // A serialized proto::OnDeviceModelExecutionFeatureConfig.
  std::string execution_config;
  std::vector<std::string> assets;
};

enum class OnDeviceModelEligibilityReason {
  kSuccess,
  kFeatureNotEnabled,
  kModelNotEligible,
  kTooManyRecentCrashes,
  kConfigNotAvailableForFeature,
  kAssetNotAvailable,
};

// Builds the solutions of a model manifest, one use case at a time.
class ManifestSolutionFactory {
 public:
  // The engine's state around the factory.
  class Environment {
   public:
    virtual ~Environment() = default;
    // Whether the use case may run on this device at all.
    virtual OnDeviceModelEligibilityReason GetEligibility(
        mojom::OnDeviceFeature feature) const = 0;
    // The engine's check of its state for the use case before a solution
    // is made.
    virtual bool IsUseCaseStateReady(mojom::OnDeviceFeature feature) const = 0;
    // Whether the named asset has been delivered.
    virtual bool IsAssetAvailable(std::string_view asset_name) const = 0;
  };

  // `environment` must outlive the factory.
  ManifestSolutionFactory(ModelManifest manifest,
                          const Environment* environment);
  ManifestSolutionFactory(const ManifestSolutionFactory&) = delete;
  ManifestSolutionFactory& operator=(const ManifestSolutionFactory&) = delete;
  ~ManifestSolutionFactory();

  // The solution for `feature` as the manifest describes it, or nullopt
  // when the manifest lacks the use case or the engine's state check fails
  // (with a LiteRT-LM override model: when HasLitertlmModelOverride fails).
  // With a LiteRT-LM override model the four local-AI web API use cases get
  // the execution configuration of BuildLiteRtExecutionConfig.
  std::optional<Solution> CreateOverrideSolution(
      mojom::OnDeviceFeature feature) const;

  // Whether `feature` can run: the engine's eligibility, then its assets.
  // With a LiteRT-LM override model the assets the manifest declares count
  // as delivered.
  OnDeviceModelEligibilityReason CheckUseCaseAssets(
      mojom::OnDeviceFeature feature) const;

  // True when the override switch names a ".litertlm" file, every asset
  // `feature` needs is declared by the manifest, and the engine's state
  // check for `feature` passes.
  bool HasLitertlmModelOverride(mojom::OnDeviceFeature feature) const;

 private:
  const ManifestUseCase* FindUseCase(mojom::OnDeviceFeature feature) const;
  bool ManifestDeclaresAsset(std::string_view asset_name) const;

  const ModelManifest manifest_;
  const Environment* const environment_;
};

// Whether the override switch names a file with the extension ".litertlm".
bool IsLitertlmModelOverride();

// Fills `config` with the LiteRT-LM execution configuration of the
// prompt, summarize, writing-assistance and proofreading use cases and
// returns true; returns false, leaving `config` as it is, for every other
// use case.
bool BuildLiteRtExecutionConfig(
    mojom::OnDeviceFeature feature,
    proto::OnDeviceModelExecutionFeatureConfig* config);

// Forgets the no-think switch, which is otherwise read once per process.
void ResetWebApiNoThinkForTesting();

}  // namespace optimization_guide

#endif  // COMPONENTS_OPTIMIZATION_GUIDE_CORE_MODEL_EXECUTION_MANIFEST_SOLUTION_FACTORY_H_
