/*
 * Tests the LiteRT-LM configuration table, the two switches, and the factory's solutions and asset
 * checks. Each test puts its own switches in place through ScopedCommandLine, which also clears
 * the kept no-think answer, so tests do not depend on their order. The factory tests share a
 * fixture with a small manifest and a fake environment: the manifest must be adjusted before a
 * factory is built, because the factory takes a copy, while the environment is reached by pointer
 * and can be changed afterwards. Log lines are checked through LogCapture, which gathers them in a
 * static list.
 */
#include "components/optimization_guide/core/model_execution/manifest_solution_factory.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/logging.h"
#include "gtest/gtest.h"

namespace optimization_guide {
namespace {

using mojom::OnDeviceFeature;
using proto::OnDeviceModelExecutionFeatureConfig;
using proto::ProtoField;
using proto::SubstitutionArgument;

// Command-line strings are wide on Windows, so the characters are copied one by one into the
// native type, which is right for ASCII only.
base::CommandLine::StringType Native(const std::string& ascii) {
  return base::CommandLine::StringType(ascii.begin(), ascii.end());
}

// Runs a test with the given switches as the process's command line and
// forgets the once-read switch before and after.
class ScopedCommandLine {
 public:
  // The kept answer is cleared after the new command line is in place, so the next reading sees
  // these switches. "engine" fills the place of the program name, which is not parsed as a switch.
  explicit ScopedCommandLine(const std::vector<std::string>& switches) {
    if (!base::CommandLine::InitializedForCurrentProcess())
      base::CommandLine::Init(0, nullptr);
    saved_ = *base::CommandLine::ForCurrentProcess();
    base::CommandLine::StringVector argv = {Native("engine")};
    for (const std::string& s : switches)
      argv.push_back(Native(s));
    *base::CommandLine::ForCurrentProcess() = base::CommandLine(argv);
    ResetWebApiNoThinkForTesting();
  }
  ~ScopedCommandLine() {
    *base::CommandLine::ForCurrentProcess() = saved_;
    // Without this, an answer read from the test's switches would carry over into the next test.
    ResetWebApiNoThinkForTesting();
  }

 private:
  // A placeholder until the constructor's body copies the process's command line into it.
  base::CommandLine saved_{base::CommandLine::StringVector()};
};

SubstitutionArgument Raw(const std::string& text) {
  SubstitutionArgument argument;
  argument.raw_string = text;
  return argument;
}

SubstitutionArgument Field(std::vector<int32_t> path) {
  SubstitutionArgument argument;
  argument.proto_field = ProtoField{std::move(path)};
  return argument;
}

// What BuildLiteRtExecutionConfig should produce for one use case. `string_template` is given
// without the no-think suffix, which ExpectConfig adds when asked.
struct ExpectedConfig {
  OnDeviceFeature feature;
  int32_t feature_value;
  std::string request_type;
  std::string response_type;
  std::string string_template;
  std::vector<SubstitutionArgument> arguments;
};

// Written out in full instead of being derived from the factory's table, so that a changed row
// there fails the tests. A deliberate change has to be made in both places.
std::vector<ExpectedConfig> ExpectedConfigs() {
  return {
      {OnDeviceFeature::kPromptApi,
       6,
       "optimization_guide.proto.PromptApiRequest",
       "optimization_guide.proto.PromptApiResponse",
       "%s",
       {Field({3, 1, 2})}},
      {OnDeviceFeature::kSummarize,
       8,
       "optimization_guide.proto.SummarizeRequest",
       "optimization_guide.proto.ComposeResponse",
       "%s%s%s",
       {Raw("Summarize the following text concisely.\n\nText:\n"), Field({1}),
        Raw("\n\nSummary:\n")}},
      {OnDeviceFeature::kWritingAssistanceApi,
       18,
       "optimization_guide.proto.WritingAssistanceApiRequest",
       "optimization_guide.proto.WritingAssistanceApiResponse",
       "%s%s",
       {Field({5}), Field({3})}},
      {OnDeviceFeature::kProofreaderApi,
       26,
       "optimization_guide.proto.ProofreaderApiRequest",
       "optimization_guide.proto.ProofreaderApiResponse",
       "%s",
       {Field({1})}},
  };
}

// Shared by the direct test of the table and by the one that parses a solution's serialized
// configuration.
void ExpectConfig(const OnDeviceModelExecutionFeatureConfig& config,
                  const ExpectedConfig& expected,
                  bool no_think) {
  EXPECT_EQ(config.feature, expected.feature_value);
  EXPECT_EQ(config.input_config.request_base_name, expected.request_type);
  // Must hold before entry 0 is read below. A failure leaves this function only; the calling test
  // goes on with its next step.
  ASSERT_EQ(config.input_config.execute_substitutions.size(), 1u);
  const proto::StringSubstitution& substitution =
      config.input_config.execute_substitutions[0];
  EXPECT_EQ(substitution.string_template,
            expected.string_template + (no_think ? " /no_think" : ""));
  EXPECT_EQ(substitution.substitutions, expected.arguments);
  EXPECT_EQ(config.output_config.proto_type, expected.response_type);
  EXPECT_EQ(config.output_config.proto_field.tag_numbers,
            std::vector<int32_t>{1});
}

TEST(BuildLiteRtExecutionConfigTest, TablePerUseCase) {
  // Both rounds run in one process, so the second gets its own answer only because
  // ScopedCommandLine clears the one kept by the first.
  for (bool no_think : {false, true}) {
    SCOPED_TRACE(no_think ? "no-think" : "plain");
    ScopedCommandLine command_line(
        no_think
            ? std::vector<std::string>{"--kestrel-local-ai-webapi-no-think"}
            : std::vector<std::string>{});
    for (const ExpectedConfig& expected : ExpectedConfigs()) {
      SCOPED_TRACE(std::string(mojom::ToString(expected.feature)));
      OnDeviceModelExecutionFeatureConfig config;
      // Whatever the configuration held before is replaced.
      config.feature = 99;
      // Two stale entries: if they survived, the size check in ExpectConfig would find 3 instead
      // of 1.
      config.input_config.execute_substitutions.resize(2);
      ASSERT_TRUE(BuildLiteRtExecutionConfig(expected.feature, &config));
      ExpectConfig(config, expected, no_think);
    }
  }
}

TEST(BuildLiteRtExecutionConfigTest, NoThinkSuffixFollowsTemplateDirectly) {
  ScopedCommandLine command_line({"--kestrel-local-ai-webapi-no-think"});
  OnDeviceModelExecutionFeatureConfig config;
  // Summarize has three places in its template and the prompt API one, which shows that the suffix
  // comes once per template and not once per argument.
  ASSERT_TRUE(BuildLiteRtExecutionConfig(OnDeviceFeature::kSummarize, &config));
  EXPECT_EQ(config.input_config.execute_substitutions[0].string_template,
            "%s%s%s /no_think");
  // The same message is filled again, so entry 0 is the prompt API's only because the earlier
  // content was replaced.
  ASSERT_TRUE(BuildLiteRtExecutionConfig(OnDeviceFeature::kPromptApi, &config));
  EXPECT_EQ(config.input_config.execute_substitutions[0].string_template,
            "%s /no_think");
}

TEST(BuildLiteRtExecutionConfigTest, NoThinkSwitchIsReadOnce) {
  ScopedCommandLine with_switch({"--kestrel-local-ai-webapi-no-think"});
  OnDeviceModelExecutionFeatureConfig config;
  // This call reads the switch and keeps the answer; the command line is changed only after it.
  ASSERT_TRUE(BuildLiteRtExecutionConfig(OnDeviceFeature::kPromptApi, &config));
  // A later change of the command line does not reach the kept answer.
  *base::CommandLine::ForCurrentProcess() =
      base::CommandLine({Native("engine")});
  // A different use case is asked for, which shows that the kept answer belongs to the process and
  // not to a use case.
  ASSERT_TRUE(
      BuildLiteRtExecutionConfig(OnDeviceFeature::kProofreaderApi, &config));
  EXPECT_EQ(config.input_config.execute_substitutions[0].string_template,
            "%s /no_think");
}

TEST(BuildLiteRtExecutionConfigTest, OtherUseCasesLeaveConfigUntouched) {
  ScopedCommandLine command_line({"--kestrel-local-ai-webapi-no-think"});
  // Filled with recognizable values, so that a cleared message would differ from it just as a
  // filled one would.
  OnDeviceModelExecutionFeatureConfig untouched;
  untouched.feature = 1234;
  untouched.output_config.proto_type = "kept";
  // Two named features without a row, then two values cast from plain numbers; all four must end
  // in the table's default branch.
  for (OnDeviceFeature feature :
       {OnDeviceFeature::kCompose, OnDeviceFeature::kTest,
        static_cast<OnDeviceFeature>(3), static_cast<OnDeviceFeature>(99)}) {
    OnDeviceModelExecutionFeatureConfig config = untouched;
    EXPECT_FALSE(BuildLiteRtExecutionConfig(feature, &config));
    // Compares the whole message, so a change to any field that takes part in its equality is
    // caught.
    EXPECT_EQ(config, untouched);
  }
}

// The cases cover a missing switch, a missing or empty value, letter case, a further extension
// after ".litertlm", no extension at all, the bare word without a dot, and a fitting value given
// to another switch.
TEST(LitertlmModelOverrideTest, SwitchMustNameALitertlmFile) {
  struct Case {
    std::vector<std::string> switches;
    bool expected;
  } cases[] = {
      {{}, false},
      {{"--optimization-guide-ondevice-model-execution-override"}, false},
      {{"--optimization-guide-ondevice-model-execution-override="}, false},
      {{"--optimization-guide-ondevice-model-execution-override=m.litertlm"},
       true},
      {{"--optimization-guide-ondevice-model-execution-override=/m/g.LiteRtLm"},
       true},
      {{"--optimization-guide-ondevice-model-execution-override=/m/a.litertlm."
        "bak"},
       false},
      {{"--optimization-guide-ondevice-model-execution-override=/m/model"},
       false},
      {{"--optimization-guide-ondevice-model-execution-override=litertlm"},
       false},
      {{"--kestrel-local-ai-webapi-no-think=m.litertlm"}, false},
  };
  for (const Case& c : cases) {
    // The first case has no switches, so its list must not be indexed.
    SCOPED_TRACE(c.switches.empty() ? "" : c.switches[0]);
    ScopedCommandLine command_line(c.switches);
    EXPECT_EQ(IsLitertlmModelOverride(), c.expected);
  }
}

// Left alone, it finds each use case eligible and ready but no asset delivered. Tests change its
// public members, also after the factory is built, and the factory sees the change at its next
// call.
class FakeEnvironment : public ManifestSolutionFactory::Environment {
 public:
  OnDeviceModelEligibilityReason GetEligibility(
      OnDeviceFeature feature) const override {
    auto it = eligibility.find(feature);
    return it == eligibility.end() ? OnDeviceModelEligibilityReason::kSuccess
                                   : it->second;
  }
  bool IsUseCaseStateReady(OnDeviceFeature feature) const override {
    return !not_ready.count(feature);
  }
  bool IsAssetAvailable(std::string_view asset_name) const override {
    // The set holds std::string and has no lookup by string_view, hence the conversion.
    return delivered.count(std::string(asset_name)) > 0;
  }

  std::map<OnDeviceFeature, OnDeviceModelEligibilityReason> eligibility;
  std::set<OnDeviceFeature> not_ready;
  std::set<std::string> delivered;
};

// The adjacent literals join to "/models/m.litertlm". The file need not exist, since only its name
// is examined.
constexpr char kLitertlmOverride[] =
    "--optimization-guide-ondevice-model-execution-override=/models/m."
    "litertlm";

// Holds a manifest of five use cases: the four web APIs and kCompose, which has no row in the
// LiteRT-LM table. It also owns the environment, which therefore outlives the factories that tests
// create as locals.
class ManifestSolutionFactoryTest : public testing::Test {
 protected:
  ManifestSolutionFactoryTest() {
    // Both assets are declared, but by default the use cases need only "weights".
    manifest_.asset_names = {"weights", "adaptation"};
    for (OnDeviceFeature feature :
         {OnDeviceFeature::kCompose, OnDeviceFeature::kPromptApi,
          OnDeviceFeature::kSummarize, OnDeviceFeature::kWritingAssistanceApi,
          OnDeviceFeature::kProofreaderApi}) {
      ManifestUseCase use_case;
      use_case.feature = feature;
      // A plain marker and not a serialized message, so a test can tell by comparing strings
      // whether the manifest's configuration was kept.
      use_case.execution_config =
          "manifest-config-" + std::string(mojom::ToString(feature));
      use_case.required_assets = {"weights"};
      manifest_.use_cases.push_back(use_case);
    }
  }

  // Call this before building the factory; a later change would not reach the factory's copy of
  // the manifest. A feature the manifest lacks is passed over silently.
  void SetRequiredAssets(OnDeviceFeature feature,
                         std::vector<std::string> assets) {
    for (ManifestUseCase& use_case : manifest_.use_cases) {
      if (use_case.feature == feature)
        use_case.required_assets = assets;
    }
  }

  ModelManifest manifest_;
  FakeEnvironment environment_;
};

TEST_F(ManifestSolutionFactoryTest, LitertlmOverrideReplacesWebApiConfigs) {
  ScopedCommandLine command_line({kLitertlmOverride});
  ManifestSolutionFactory factory(manifest_, &environment_);
  for (const ExpectedConfig& expected : ExpectedConfigs()) {
    SCOPED_TRACE(std::string(mojom::ToString(expected.feature)));
    EXPECT_TRUE(factory.HasLitertlmModelOverride(expected.feature));
    const std::optional<Solution> solution =
        factory.CreateOverrideSolution(expected.feature);
    ASSERT_TRUE(solution.has_value());
    EXPECT_EQ(solution->feature, expected.feature);
    // The override changes the configuration but not the asset list, which still comes from the
    // manifest.
    EXPECT_EQ(solution->assets, std::vector<std::string>{"weights"});
    OnDeviceModelExecutionFeatureConfig config;
    // The built configuration travels as serialized bytes, so it is parsed back before it is
    // compared field by field.
    ASSERT_TRUE(config.ParseFromString(solution->execution_config));
    ExpectConfig(config, expected, /*no_think=*/false);
  }
  // Compose is not one of the web APIs: the manifest's configuration stays.
  const std::optional<Solution> compose =
      factory.CreateOverrideSolution(OnDeviceFeature::kCompose);
  ASSERT_TRUE(compose.has_value());
  EXPECT_EQ(compose->execution_config, "manifest-config-Compose");
}

TEST_F(ManifestSolutionFactoryTest, WithoutLitertlmOverrideNothingChanges) {
  // No switch at all, then an override naming a path without the ".litertlm" extension; both must
  // leave the manifest's configurations in use.
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{},
        std::vector<std::string>{
            "--optimization-guide-ondevice-model-execution-override=/m/dir"}}) {
    ScopedCommandLine command_line(switches);
    // A use case that needs an asset the manifest does not declare is no
    // concern of the engine's own path.
    SetRequiredAssets(OnDeviceFeature::kPromptApi, {"weights", "extra"});
    ManifestSolutionFactory factory(manifest_, &environment_);
    for (const ExpectedConfig& expected : ExpectedConfigs()) {
      // False for all four, although the environment reports each as ready, because the switch
      // test comes first.
      EXPECT_FALSE(factory.HasLitertlmModelOverride(expected.feature));
      const std::optional<Solution> solution =
          factory.CreateOverrideSolution(expected.feature);
      ASSERT_TRUE(solution.has_value());
      EXPECT_EQ(
          solution->execution_config,
          "manifest-config-" + std::string(mojom::ToString(expected.feature)));
    }
  }
}

TEST_F(ManifestSolutionFactoryTest, NoSolutionWhenOverrideTestFails) {
  ScopedCommandLine command_line({kLitertlmOverride});
  // Needs an asset that the manifest does not declare.
  SetRequiredAssets(OnDeviceFeature::kPromptApi, {"weights", "extra"});
  // The engine's state check fails.
  environment_.not_ready.insert(OnDeviceFeature::kSummarize);
  // Built only now, so that its copy of the manifest includes the changed asset list.
  ManifestSolutionFactory factory(manifest_, &environment_);
  // Fails on "extra", although the environment reports this use case as ready.
  EXPECT_FALSE(factory.HasLitertlmModelOverride(OnDeviceFeature::kPromptApi));
  EXPECT_FALSE(factory.CreateOverrideSolution(OnDeviceFeature::kPromptApi));
  EXPECT_FALSE(factory.HasLitertlmModelOverride(OnDeviceFeature::kSummarize));
  EXPECT_FALSE(factory.CreateOverrideSolution(OnDeviceFeature::kSummarize));
  // Needs only the declared "weights" and is ready, so the failures above stay with their own use
  // cases.
  EXPECT_TRUE(factory.CreateOverrideSolution(OnDeviceFeature::kProofreaderApi));
  // A use case the manifest lacks gets no solution either.
  EXPECT_FALSE(factory.CreateOverrideSolution(OnDeviceFeature::kTest));
}

// Without an override the state check alone decides before the manifest lookup, so of two use
// cases the manifest describes alike, only the one marked not ready is refused.
TEST_F(ManifestSolutionFactoryTest, EngineStateCheckStillGatesWithoutOverride) {
  ScopedCommandLine command_line({});
  environment_.not_ready.insert(OnDeviceFeature::kPromptApi);
  ManifestSolutionFactory factory(manifest_, &environment_);
  EXPECT_FALSE(factory.CreateOverrideSolution(OnDeviceFeature::kPromptApi));
  EXPECT_TRUE(factory.CreateOverrideSolution(OnDeviceFeature::kSummarize));
}

// Collects log messages while it lives and then puts the former handler and level back. The list
// is shared by all instances and emptied by each constructor, so only one should be alive at a
// time.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    saved_handler_ = logging::GetLogMessageHandler();
    saved_vlog_ = logging::GetVlogLevel();
    logging::SetLogMessageHandler(&Handle);
    // The blocked-asset message is a VLOG(1), which is not emitted at a lower level.
    logging::SetVlogLevel(1);
  }
  ~LogCapture() {
    logging::SetLogMessageHandler(saved_handler_);
    logging::SetVlogLevel(saved_vlog_);
  }
  // Static because the log handler is a plain function and has no object to store lines in.
  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }

 private:
  static bool Handle(logging::LogSeverity severity,
                     const char* file,
                     int line,
                     size_t message_start,
                     const std::string& str) {
    // Drops the prefix in front of the message, whose content varies, so that tests can compare
    // exact text. The closing newline goes too.
    std::string text = str.substr(message_start);
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    lines().push_back(text);
    // True marks the message as handled, which keeps it out of the usual log output.
    return true;
  }

  logging::LogMessageHandlerFunction saved_handler_;
  int saved_vlog_;
};

TEST_F(ManifestSolutionFactoryTest, AssetsWithoutOverride) {
  ScopedCommandLine command_line({});
  SetRequiredAssets(OnDeviceFeature::kPromptApi, {"weights", "adaptation"});
  // Both assets are declared, but without an override that counts for nothing: "weights" blocks
  // and is logged, while "adaptation" passes because it was delivered.
  environment_.delivered = {"adaptation"};
  ManifestSolutionFactory factory(manifest_, &environment_);
  LogCapture log;
  EXPECT_EQ(factory.CheckUseCaseAssets(OnDeviceFeature::kPromptApi),
            OnDeviceModelEligibilityReason::kAssetNotAvailable);
  EXPECT_EQ(LogCapture::lines(),
            std::vector<std::string>{"[kestrel-local-ai] use case "
                                     "\"PromptApi\" blocked on unavailable "
                                     "asset \"weights\""});

  // The same factory is asked again, which shows that delivery is looked up at each call.
  environment_.delivered.insert("weights");
  // The lines of the first check would otherwise still be in the list.
  LogCapture::lines().clear();
  EXPECT_EQ(factory.CheckUseCaseAssets(OnDeviceFeature::kPromptApi),
            OnDeviceModelEligibilityReason::kSuccess);
  EXPECT_TRUE(LogCapture::lines().empty());
}

TEST_F(ManifestSolutionFactoryTest, OverrideCoversDeclaredAssetsOnly) {
  ScopedCommandLine command_line({kLitertlmOverride});
  // "weights" and "adaptation" are declared, "language" is delivered but undeclared, and "safety"
  // is neither, so it alone blocks.
  SetRequiredAssets(OnDeviceFeature::kSummarize,
                    {"weights", "safety", "adaptation", "language"});
  environment_.delivered = {"language"};
  ManifestSolutionFactory factory(manifest_, &environment_);
  LogCapture log;
  EXPECT_EQ(factory.CheckUseCaseAssets(OnDeviceFeature::kSummarize),
            OnDeviceModelEligibilityReason::kAssetNotAvailable);
  // Declared assets count as delivered; a delivered undeclared one is fine;
  // the one missing is named once.
  EXPECT_EQ(LogCapture::lines(),
            std::vector<std::string>{"[kestrel-local-ai] use case "
                                     "\"Summarize\" blocked on unavailable "
                                     "asset \"safety\""});

  LogCapture::lines().clear();
  // The prompt API still needs only "weights", which has not been delivered but is declared, so
  // the override covers it.
  EXPECT_EQ(factory.CheckUseCaseAssets(OnDeviceFeature::kPromptApi),
            OnDeviceModelEligibilityReason::kSuccess);
  EXPECT_TRUE(LogCapture::lines().empty());
}

TEST_F(ManifestSolutionFactoryTest, EligibilityComesFirst) {
  ScopedCommandLine command_line({kLitertlmOverride});
  environment_.eligibility[OnDeviceFeature::kProofreaderApi] =
      OnDeviceModelEligibilityReason::kModelNotEligible;
  // Neither declared nor delivered: had the assets been looked at, the result would be
  // kAssetNotAvailable with a log line.
  SetRequiredAssets(OnDeviceFeature::kProofreaderApi, {"missing"});
  ManifestSolutionFactory factory(manifest_, &environment_);
  LogCapture log;
  EXPECT_EQ(factory.CheckUseCaseAssets(OnDeviceFeature::kProofreaderApi),
            OnDeviceModelEligibilityReason::kModelNotEligible);
  EXPECT_TRUE(LogCapture::lines().empty());
}

}  // namespace
}  // namespace optimization_guide
