/*
 * Checks how the folder of the GPU runtime libraries is chosen and handed to the engine as an
 * environment option. The table test passes variable and program folder to the computing function
 * as plain arguments; the fixture tests go through the real environment variable and the folder
 * kept for the whole process. The fixture therefore saves and restores that variable and the log
 * level, and resets the kept folder around each test, while a log sink captures what is reported.
 */
#include "third_party/litert_lm/runtime/litert_util.h"

#include <mutex>
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "absl/log/log.h"
#include "base/environment.h"
#include "base/path_service.h"
#include "gtest/gtest.h"

namespace litert::lm {
namespace {

std::string InExeDir(const base::FilePath& exe_dir) {
  return exe_dir.Append(base::FilePath::FromUTF8Unsafe("kestrel_local_ai_gpu"))
      .AsUTF8Unsafe();
}

TEST(KestrelGpuRuntimeDirTest, VariableOrProgramFolder) {
  const base::FilePath exe_dir = base::FilePath::FromUTF8Unsafe("exe_dir");
  const std::string fallback = InExeDir(exe_dir);
  // The longest value still accepted: 32767 units pass, and the "too long" case with one more
  // falls back.
  std::string longest(32767, 'd');
  // Takes 65534 bytes in UTF-8, so a limit counted in bytes would wrongly refuse it.
  std::string wide_longest;  // 32767 UTF-16 units in two-byte characters.
  for (int i = 0; i < 32767; ++i) {
    wide_longest += "\xC3\xA9";
  }
  // The last character needs a surrogate pair: 32766 + 2 = 32768 units, one over the limit,
  // although there are only 32767 characters.
  std::string too_long_by_surrogates =
      std::string(32766, 'd') + "\xF0\x9F\x98\x80";
  struct Case {
    const char* label;
    std::optional<std::string> env;
    std::optional<base::FilePath> exe;
    std::string dir;
  } cases[] = {
      {"set", std::string("C:\\gpu"), exe_dir, "C:\\gpu"},
      {"absent", std::nullopt, exe_dir, fallback},
      {"empty", std::string(), exe_dir, fallback},
      {"longest", longest, exe_dir, longest},
      {"too long", longest + "d", exe_dir, fallback},
      {"longest in two-byte letters", wide_longest, exe_dir, wide_longest},
      {"too long in UTF-16", too_long_by_surrogates, exe_dir, fallback},
      {"nothing known", std::nullopt, std::nullopt, ""},
      {"no program folder", std::string(40000, 'd'), base::FilePath(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(internal::ComputeGpuRuntimeDir(c.env, c.exe), c.dir);
  }
}

class RecordingSink : public absl::LogSink {
 public:
  void Send(absl::LogSeverity, const std::string& message) override {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back(message);
  }
  // Moving the vector out leaves it empty, so each call returns just the messages logged since the
  // previous one.
  std::vector<std::string> TakeMessages() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::move(messages_);
  }

 private:
  std::mutex lock_;
  std::vector<std::string> messages_;
};

class KestrelGpuRuntimeDirProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_env_ = base::Environment::GetVar(kGpuRuntimeDirEnv);
    saved_level_ = absl::MinLogLevel();
    // Messages below the minimum level reach no sink, so the info line about the folder would be
    // lost under a stricter setting.
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    absl::AddLogSink(&sink_);
    internal::ResetGpuRuntimeDirForTesting();
  }
  void TearDown() override {
    absl::RemoveLogSink(&sink_);
    absl::SetMinLogLevel(saved_level_);
    // An unset variable is restored by removing it, not by setting it to an empty string.
    if (saved_env_) {
      base::Environment::SetVar(kGpuRuntimeDirEnv, *saved_env_);
    } else {
      base::Environment::UnSetVar(kGpuRuntimeDirEnv);
    }
    internal::ResetGpuRuntimeDirForTesting();
  }

  std::optional<std::string> saved_env_;
  absl::LogSeverityAtLeast saved_level_;
  RecordingSink sink_;
};

TEST_F(KestrelGpuRuntimeDirProcessTest, FirstGpuEngineFixesTheFolder) {
  base::Environment::SetVar(kGpuRuntimeDirEnv, "first_dir");
  EXPECT_TRUE(BuildLiteRtEnvOptions(kLiteRtBackendCpu).empty());
  EXPECT_TRUE(sink_.TakeMessages().empty());

  std::vector<LiteRtEnvOption> options =
      BuildLiteRtEnvOptions(kLiteRtBackendGpu);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].tag, 22);
  EXPECT_EQ(options[0].string_value, "first_dir");
  EXPECT_EQ(
      sink_.TakeMessages(),
      std::vector<std::string>{"Kestrel GPU: runtime library dir = first_dir"});

  // Later changes of the variable have no effect in this process.
  base::Environment::SetVar(kGpuRuntimeDirEnv, "second_dir");
  // Emptied first, so the one entry checked below must come from this second call.
  options.clear();
  ResolveGpuRuntimeDir(kLiteRtBackendGpu, &options);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].string_value, "first_dir");
}

TEST_F(KestrelGpuRuntimeDirProcessTest, OverlongVariableFallsBackToProgram) {
  // Windows refuses or shortens values this long; there an absent variable
  // stands in (it falls back the same way).
  const std::string overlong(32768, 'd');
  // Reading back matters: a value cut to 32767 characters would be within the limit and be taken
  // as the folder.
  if (!base::Environment::SetVar(kGpuRuntimeDirEnv, overlong) ||
      base::Environment::GetVar(kGpuRuntimeDirEnv) != overlong) {
    base::Environment::UnSetVar(kGpuRuntimeDirEnv);
  }
  base::FilePath exe_dir;
  ASSERT_TRUE(base::PathService::Get(base::DIR_EXE, &exe_dir));
  std::vector<LiteRtEnvOption> options =
      BuildLiteRtEnvOptions(kLiteRtBackendGpu);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].string_value, InExeDir(exe_dir));
}

}  // namespace
}  // namespace litert::lm
