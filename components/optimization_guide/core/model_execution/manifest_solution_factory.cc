/*
 * Turns a use case of a model manifest into a solution and tells whether its assets let it run.
 * When the override switch names a ".litertlm" file, assets the manifest declares need no
 * delivery, and four web API use cases get an execution configuration from a table here in place
 * of the manifest's. CreateOverrideSolution is gated by the environment's state check and
 * CheckUseCaseAssets by its eligibility answer; neither calls the other. The override switch is
 * read at each call, while the no-think answer is kept in a process-wide atomic after its first
 * reading.
 */
#include "components/optimization_guide/core/model_execution/manifest_solution_factory.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_path_extension.h"
#include "base/logging.h"

namespace optimization_guide {

namespace {

// Null until the process's command line is set up, so callers must test the result; those here
// treat null as the switch being absent.
const base::CommandLine* CurrentCommandLine() {
  return base::CommandLine::InitializedForCurrentProcess()
             ? base::CommandLine::ForCurrentProcess()
             : nullptr;
}

// -1 until the no-think switch has been read, then 0 or 1.
std::atomic<int> g_web_api_no_think{-1};

// Threads that meet here while the value is still -1 each read the switch and store what they
// found, which is the same answer as long as the command line stays as it is, so no lock is taken.
bool WebApiNoThink() {
  int value = g_web_api_no_think.load(std::memory_order_acquire);
  if (value < 0) {
    const base::CommandLine* command_line = CurrentCommandLine();
    value =
        command_line && command_line->HasSwitch(kKestrelLocalAiWebApiNoThink)
            ? 1
            : 0;
    g_web_api_no_think.store(value, std::memory_order_release);
  }
  return value == 1;
}

proto::SubstitutionArgument RawString(std::string text) {
  proto::SubstitutionArgument argument;
  argument.raw_string = std::move(text);
  return argument;
}

// The tag numbers form a path into the request: {3, 1, 2} means field 3, then field 1 inside it,
// then field 2 inside that.
proto::SubstitutionArgument RequestField(
    std::initializer_list<int32_t> tag_numbers) {
  proto::SubstitutionArgument argument;
  argument.proto_field = proto::ProtoField{tag_numbers};
  return argument;
}

// One row of the table below. `arguments` must hold one entry for each "%s" of `string_template`,
// in the order they are filled in.
struct LiteRtUseCase {
  int32_t feature_value;
  const char* request_type;
  const char* response_type;
  const char* string_template;
  std::vector<proto::SubstitutionArgument> arguments;
};

std::optional<LiteRtUseCase> LiteRtUseCaseFor(mojom::OnDeviceFeature feature) {
  switch (feature) {
    case mojom::OnDeviceFeature::kPromptApi:
      return LiteRtUseCase{6,
                           "optimization_guide.proto.PromptApiRequest",
                           "optimization_guide.proto.PromptApiResponse",
                           "%s",
                           {RequestField({3, 1, 2})}};
    case mojom::OnDeviceFeature::kSummarize:
      // With "abc" in request field 1 the text becomes the instruction, "Text:", "abc" and
      // "Summary:", each label on its own line. The response type is ComposeResponse, not one
      // named after summarizing.
      return LiteRtUseCase{
          8,
          "optimization_guide.proto.SummarizeRequest",
          "optimization_guide.proto.ComposeResponse",
          "%s%s%s",
          {RawString("Summarize the following text concisely.\n\nText:\n"),
           RequestField({1}), RawString("\n\nSummary:\n")}};
    case mojom::OnDeviceFeature::kWritingAssistanceApi:
      // The order of the arguments decides the order of the text, so field 5 comes before field 3.
      return LiteRtUseCase{
          18,
          "optimization_guide.proto.WritingAssistanceApiRequest",
          "optimization_guide.proto.WritingAssistanceApiResponse",
          "%s%s",
          {RequestField({5}), RequestField({3})}};
    case mojom::OnDeviceFeature::kProofreaderApi:
      return LiteRtUseCase{26,
                           "optimization_guide.proto.ProofreaderApiRequest",
                           "optimization_guide.proto.ProofreaderApiResponse",
                           "%s",
                           {RequestField({1})}};
    default:
      return std::nullopt;
  }
}

}  // namespace

bool IsLitertlmModelOverride() {
  const base::CommandLine* command_line = CurrentCommandLine();
  if (!command_line)
    return false;
  const base::FilePath path(
      command_line->GetSwitchValueNative(kOnDeviceModelExecutionOverride));
  // Only the last extension counts, and case does not: "g.LiteRtLm" matches, "a.litertlm.bak" does
  // not. An absent switch and one without a value both give an empty path.
  return !path.empty() &&
         base::MatchesFinalExtension(path, FILE_PATH_LITERAL(".litertlm"));
}

bool BuildLiteRtExecutionConfig(
    mojom::OnDeviceFeature feature,
    proto::OnDeviceModelExecutionFeatureConfig* config) {
  // Looked up before `config` is cleared, so that a use case without a row leaves the caller's
  // message as it was.
  std::optional<LiteRtUseCase> use_case = LiteRtUseCaseFor(feature);
  if (!use_case)
    return false;
  *config = proto::OnDeviceModelExecutionFeatureConfig();
  config->feature = use_case->feature_value;
  config->input_config.request_base_name = use_case->request_type;
  proto::StringSubstitution substitution;
  substitution.string_template = use_case->string_template;
  // The suffix joins the template itself, so the number of "%s" places still matches the
  // arguments: "%s%s%s" becomes "%s%s%s /no_think".
  if (WebApiNoThink())
    substitution.string_template += " /no_think";
  substitution.substitutions = std::move(use_case->arguments);
  // `config` was cleared above, so this is its sole substitution; otherwise entries from an
  // earlier use would stay in front of it.
  config->input_config.execute_substitutions.push_back(std::move(substitution));
  config->output_config.proto_type = use_case->response_type;
  config->output_config.proto_field.tag_numbers = {1};
  return true;
}

void ResetWebApiNoThinkForTesting() {
  g_web_api_no_think.store(-1, std::memory_order_release);
}

ManifestSolutionFactory::ManifestSolutionFactory(ModelManifest manifest,
                                                 const Environment* environment)
    : manifest_(std::move(manifest)), environment_(environment) {}

ManifestSolutionFactory::~ManifestSolutionFactory() = default;

std::optional<Solution> ManifestSolutionFactory::CreateOverrideSolution(
    mojom::OnDeviceFeature feature) const {
  const bool litertlm_override = IsLitertlmModelOverride();
  // Without a LiteRT-LM model the engine's own state check decides.
  if (litertlm_override ? !HasLitertlmModelOverride(feature)
                        : !environment_->IsUseCaseStateReady(feature)) {
    return std::nullopt;
  }
  // Still needed after the gate: HasLitertlmModelOverride can pass for a use case the manifest
  // lacks.
  const ManifestUseCase* use_case = FindUseCase(feature);
  if (!use_case)
    return std::nullopt;
  Solution solution;
  solution.feature = feature;
  solution.execution_config = use_case->execution_config;
  solution.assets = use_case->required_assets;

  // The manifest's configuration is already in place, so a use case without a row, such as
  // kCompose, keeps it. The asset list stays the manifest's in either case.
  if (litertlm_override && mojom::IsKnownEnumValue(feature)) {
    proto::OnDeviceModelExecutionFeatureConfig config;
    if (BuildLiteRtExecutionConfig(feature, &config))
      solution.execution_config = config.SerializeAsString();
  }
  return solution;
}

OnDeviceModelEligibilityReason ManifestSolutionFactory::CheckUseCaseAssets(
    mojom::OnDeviceFeature feature) const {
  // A refusal here is returned unchanged, before any asset is looked at or logged.
  const OnDeviceModelEligibilityReason eligibility =
      environment_->GetEligibility(feature);
  if (eligibility != OnDeviceModelEligibilityReason::kSuccess)
    return eligibility;
  const ManifestUseCase* use_case = FindUseCase(feature);
  if (!use_case)
    return OnDeviceModelEligibilityReason::kConfigNotAvailableForFeature;

  // A LiteRT-LM override model stands for every asset the manifest names.
  const bool litertlm_override = IsLitertlmModelOverride();
  bool blocked = false;
  // The loop goes on after a blocked asset so that each missing one gets its own log line. An
  // empty list ends in kSuccess.
  for (const std::string& asset : use_case->required_assets) {
    if (litertlm_override && ManifestDeclaresAsset(asset))
      continue;
    if (environment_->IsAssetAvailable(asset))
      continue;
    VLOG(1) << "[kestrel-local-ai] use case \"" << mojom::ToString(feature)
            << "\" blocked on unavailable asset \"" << asset << "\"";
    blocked = true;
  }
  return blocked ? OnDeviceModelEligibilityReason::kAssetNotAvailable
                 : OnDeviceModelEligibilityReason::kSuccess;
}

// Delivery plays no part here: an undeclared asset fails this test even if it has been delivered,
// whereas CheckUseCaseAssets accepts it.
bool ManifestSolutionFactory::HasLitertlmModelOverride(
    mojom::OnDeviceFeature feature) const {
  if (!IsLitertlmModelOverride())
    return false;
  if (const ManifestUseCase* use_case = FindUseCase(feature)) {
    for (const std::string& asset : use_case->required_assets) {
      if (!ManifestDeclaresAsset(asset))
        return false;
    }
  }
  return environment_->IsUseCaseStateReady(feature);
}

// The pointer leads into `manifest_` and is good for as long as the factory lives. If a feature is
// listed twice, the first entry wins.
const ManifestUseCase* ManifestSolutionFactory::FindUseCase(
    mojom::OnDeviceFeature feature) const {
  for (const ManifestUseCase& use_case : manifest_.use_cases) {
    if (use_case.feature == feature)
      return &use_case;
  }
  return nullptr;
}

bool ManifestSolutionFactory::ManifestDeclaresAsset(
    std::string_view asset_name) const {
  return std::find(manifest_.asset_names.begin(), manifest_.asset_names.end(),
                   asset_name) != manifest_.asset_names.end();
}

}  // namespace optimization_guide
