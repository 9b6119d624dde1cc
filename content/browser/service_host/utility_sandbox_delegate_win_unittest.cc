/*
 * Runs the delegate against a configuration that records its calls, and checks the rules, their
 * order and the error log. The fixture swaps in a log handler for the length of each test, and
 * that handler writes to the fixture's list through a global pointer. One test walks through
 * switch combinations that must succeed; the other refuses one call at a time and expects the
 * launch to stop right there.
 */
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/logging.h"
#include "content/browser/service_host/utility_sandbox_delegate.h"
#include "gtest/gtest.h"
#include "sandbox/win/src/test/recording_target_config.h"

namespace content {
namespace {

using sandbox::mojom::Sandbox;

// The log handler is a plain function with no way to reach the fixture, so it finds the current
// test's list here. Set from SetUp() to TearDown(), and null outside them.
std::vector<std::string>* g_logged = nullptr;

bool CaptureLog(int severity,
                const char*,
                int,
                size_t message_start,
                const std::string& text) {
  // False passes the message on to normal logging; true, returned below for errors, keeps it out
  // of the output.
  if (severity != logging::LOGGING_ERROR)
    return false;
  // Drops the prefix that logging puts before the message, and then the trailing newline, so that
  // the tests can compare the exact text.
  std::string message = text.substr(message_start);
  while (!message.empty() && message.back() == '\n')
    message.pop_back();
  g_logged->push_back(message);
  return true;
}

class SpeechSandboxRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The pointer is set before the handler goes in, and TearDown() undoes the two in reverse, so
    // the handler does not run with a null g_logged.
    g_logged = &logged_;
    previous_handler_ = logging::GetLogMessageHandler();
    logging::SetLogMessageHandler(&CaptureLog);
  }
  void TearDown() override {
    logging::SetLogMessageHandler(previous_handler_);
    g_logged = nullptr;
  }

  // The two flags tell a switch that is absent from one that is present with an empty value; an
  // empty string alone gives the second. With a flag false, the matching path is ignored.
  static base::CommandLine Switches(const std::wstring& library,
                                    const std::wstring& models,
                                    bool give_library = true,
                                    bool give_models = true) {
    base::CommandLine::StringVector argv = {L"utility.exe", L"--type=utility"};
    if (give_library)
      argv.push_back(L"--kestrel-speech-library-path=" + library);
    if (give_models)
      argv.push_back(L"--kestrel-speech-model-path=" + models);
    return base::CommandLine(argv);
  }

  std::vector<std::string> logged_;
  logging::LogMessageHandlerFunction previous_handler_ = nullptr;
};

// The engine's own settings come first, as three calls.
const std::vector<std::wstring> kEngineCalls = {
    L"integrity 3", L"delayed integrity 3", L"token 5 2"};

// Each case lists the exact file rules in the order they must be added, so a reordering in the
// delegate fails here as well as a missing rule.
TEST_F(SpeechSandboxRulesTest, AddsTheRulesTheSwitchesCallFor) {
  struct Case {
    const char* name;
    Sandbox type;
    base::CommandLine cmd_line;
    std::vector<std::wstring> rules;
  } cases[] = {
      {"both",
       Sandbox::kSpeechRecognition,
       Switches(L"C:\\Speech\\engine.dll", L"D:\\Models"),
       {L"C:\\Speech\\engine.dll", L"C:\\Speech\\*.dll", L"D:\\Models",
        L"D:\\Models\\*", L"D:\\Models\\*\\*", L"D:\\Models\\*\\*\\*",
        L"D:\\Models\\*\\*\\*\\*"}},
      {"models only",
       Sandbox::kSpeechRecognition,
       Switches(L"", L"D:\\Models", false),
       {L"D:\\Models", L"D:\\Models\\*", L"D:\\Models\\*\\*",
        L"D:\\Models\\*\\*\\*", L"D:\\Models\\*\\*\\*\\*"}},
      {"library only",
       Sandbox::kSpeechRecognition,
       Switches(L"C:\\Speech\\engine.dll", L"", true, false),
       {L"C:\\Speech\\engine.dll", L"C:\\Speech\\*.dll"}},
      {"empty values", Sandbox::kSpeechRecognition, Switches(L"", L""), {}},
      {"neither",
       Sandbox::kSpeechRecognition,
       Switches(L"", L"", false, false),
       {}},
      {"library in a drive root",
       Sandbox::kSpeechRecognition,
       Switches(L"C:\\engine.dll", L"", true, false),
       {L"C:\\engine.dll", L"C:\\*.dll"}},
      {"model folder with a trailing separator",
       Sandbox::kSpeechRecognition,
       Switches(L"", L"E:\\", false),
       {L"E:\\", L"E:\\*", L"E:\\*\\*", L"E:\\*\\*\\*", L"E:\\*\\*\\*\\*"}},
      {"paths outside ASCII",
       Sandbox::kSpeechRecognition,
       Switches(L"C:\\Spr\u00e4che\\\u8bed\u97f3.dll", L"D:\\\u6a21\u578b"),
       {L"C:\\Spr\u00e4che\\\u8bed\u97f3.dll", L"C:\\Spr\u00e4che\\*.dll",
        L"D:\\\u6a21\u578b", L"D:\\\u6a21\u578b\\*", L"D:\\\u6a21\u578b\\*\\*",
        L"D:\\\u6a21\u578b\\*\\*\\*", L"D:\\\u6a21\u578b\\*\\*\\*\\*"}},
      {"other sandbox types get none",
       Sandbox::kUtility,
       Switches(L"C:\\Speech\\engine.dll", L"D:\\Models"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox::RecordingTargetConfig config;
    UtilitySandboxedProcessLauncherDelegate delegate(c.type, c.cmd_line);
    EXPECT_TRUE(delegate.InitializeConfig(&config));
    EXPECT_EQ(config.file_rules(), c.rules);
    if (c.type == Sandbox::kSpeechRecognition) {
      // An ASSERT and not an EXPECT, because the iterator range below needs three calls to exist.
      ASSERT_GE(config.calls().size(), 3u);
      EXPECT_EQ(std::vector<std::wstring>(config.calls().begin(),
                                          config.calls().begin() + 3),
                kEngineCalls);
    }
    // Past the three engine calls there may be nothing but read-only rules. rfind() with position
    // 0 matches only at the start, which makes this a prefix test. The sandbox type that gets no
    // rules records no calls, so the loop does not run for it.
    for (size_t i = 3; i < config.calls().size(); ++i)
      EXPECT_EQ(config.calls()[i].rfind(L"readonly ", 0), 0u);
    // The list is not cleared between cases, so a message logged by one case also fails the ones
    // after it.
    EXPECT_TRUE(logged_.empty());
  }
}

// The refused call's number picks the step: 1 to 3 are the engine settings, 4 the library, 5 the
// DLL pattern and 6 to 10 the five model patterns.
TEST_F(SpeechSandboxRulesTest, FirstRefusedRuleIsLoggedAndStopsTheLaunch) {
  // The path holds a letter outside ASCII to check that the log gets UTF-8: U+00E4 must come out
  // as the bytes C3 A4. The expected literal is split after those bytes because the next letter,
  // `c`, would otherwise be read as part of the hex escape.
  const base::CommandLine cmd_line =
      Switches(L"C:\\Spr\u00e4che\\engine.dll", L"D:\\Models");
  struct Case {
    // The call the configuration refuses, counting the engine's three.
    int fail_call;
    // Null where nothing may be logged, which is the case for the engine's own settings.
    const char* log;
  } cases[] = {
      {1, nullptr},
      {3, nullptr},
      {4,
       "Failed to add file access rule for speech library: "
       "C:\\Spr\xC3\xA4"
       "che\\engine.dll"},
      {5, "Failed to add file access rule for speech DLL pattern"},
      {6, "Failed to add file access rule for speech model: D:\\Models"},
      {7, "Failed to add file access rule for speech model: D:\\Models\\*"},
      {8, "Failed to add file access rule for speech model: D:\\Models\\*\\*"},
      {9,
       "Failed to add file access rule for speech model: "
       "D:\\Models\\*\\*\\*"},
      {10,
       "Failed to add file access rule for speech model: "
       "D:\\Models\\*\\*\\*\\*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_call);
    // The cases share the fixture's list, so the message of the case before must go first.
    logged_.clear();
    sandbox::RecordingTargetConfig config(c.fail_call);
    UtilitySandboxedProcessLauncherDelegate delegate(
        Sandbox::kSpeechRecognition, cmd_line);
    EXPECT_FALSE(delegate.InitializeConfig(&config));
    // Nothing is tried after the refused call.
    EXPECT_EQ(config.calls().size(), static_cast<size_t>(c.fail_call));
    if (c.log)
      EXPECT_EQ(logged_, std::vector<std::string>{c.log});
    else
      EXPECT_TRUE(logged_.empty());
  }
}

}  // namespace
}  // namespace content
