/*
 * Runs ProductEventLogSetup against made-up command lines and install suffixes, then reads back
 * the process-wide logging state. On Windows a hook stands in for the Event Log and collects
 * reports in the fixture. Since the state outlives a test, TearDown puts back the level,
 * destination, source, provider and hook.
 */
#include "didive/common/logging_didive.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "didive/install_static/test/scoped_install_details.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include "base/logging_win.h"
#endif

namespace logging {
namespace {

base::CommandLine MakeCommandLine(const std::vector<std::string>& switches) {
  // The first argument is the program name, not a switch, so the switches start after it.
  base::CommandLine::StringVector argv = {FILE_PATH_LITERAL("renderer")};
  for (const std::string& name : switches) {
    const std::string arg = "--" + name;
    // Copies character by character because the target string is wide on Windows; this suits the
    // ASCII switches used here.
    argv.emplace_back(arg.begin(), arg.end());
  }
  return base::CommandLine(argv);
}

#if defined(_WIN32)
struct Report {
  std::wstring source;
  uint16_t category;
  uint32_t event_id;
  std::wstring text;
};
// The hook is a plain function without access to the fixture, so it finds the running test's
// reports through this pointer. It is null outside a test.
std::vector<Report>* g_reports = nullptr;

bool RecordReport(const std::wstring& source,
                  uint16_t category,
                  uint32_t event_id,
                  const std::wstring& text) {
  g_reports->push_back({source, category, event_id, text});
  return true;
}
#endif

class ProductEventLogSetupTest : public testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    g_reports = &reports_;
    SetEventLogReportFunctionForTesting(&RecordReport);
#endif
  }
  void TearDown() override {
    SetMinLogLevel(LOGGING_INFO);
    InitLogging(LoggingSettings());
#if defined(_WIN32)
    SetEventSource("", 0, 0);
    LogEventProvider::UninitializeForTesting();
    // The hook goes before the pointer it uses is cleared.
    SetEventLogReportFunctionForTesting(nullptr);
    g_reports = nullptr;
#endif
  }

#if defined(_WIN32)
  std::vector<Report> reports_;
#endif
};

TEST_F(ProductEventLogSetupTest, LevelAndDestination) {
  struct Case {
    std::vector<std::string> switches;
    LogSeverity level;
  };
  // 0 to 3 is the valid range, so 4 and -1 fall just outside it; "2x" and the empty value do not
  // parse.
  const Case kCases[] = {
      {{}, LOGGING_INFO},
      {{"log-level=1"}, LOGGING_WARNING},
      {{"log-level=2"}, LOGGING_ERROR},
      {{"log-level=3"}, LOGGING_FATAL},
      {{"log-level=4"}, LOGGING_INFO},
      {{"log-level=-1"}, LOGGING_INFO},
      {{"log-level=2x"}, LOGGING_INFO},
      {{"log-level="}, LOGGING_INFO},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.switches));
    // Starts from a level and a destination that differ from the expected info level and outputs,
    // so a setup that did nothing would fail.
    SetMinLogLevel(LOGGING_ERROR);
    InitLogging(LoggingSettings{LOG_NONE});
    ProductEventLogSetup(MakeCommandLine(c.switches));
    EXPECT_EQ(c.level, GetMinLogLevel());
    EXPECT_EQ(static_cast<uint32_t>(LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR),
              GetLoggingDestination());
  }
}

#if defined(_WIN32)
TEST_F(ProductEventLogSetupTest, EventSourceIsTheAppIdWithTheSuffix) {
  struct Case {
    const wchar_t* suffix;
    const wchar_t* source;
  };
  const Case kCases[] = {
      {L"", L"KestrelApp"},
      {L"Canary", L"KestrelAppCanary"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source);
    reports_.clear();
    // Drops the previous case's provider, which could otherwise satisfy the check below.
    LogEventProvider::UninitializeForTesting();
    // Must come before the setup call, which reads the suffix.
    install_static::ScopedInstallDetails details(c.suffix);
    ProductEventLogSetup(MakeCommandLine({}));

    GUID provider = {};
    EXPECT_TRUE(LogEventProvider::GetProviderForTesting(&provider));
    // Passes the info minimum level, yet must not be reported: only the error below may be.
    LOG(WARNING) << "not for the event log";
    LOG(ERROR) << "for the event log";
    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(c.source, reports_[0].source);
    EXPECT_EQ(1, reports_[0].category);
    EXPECT_EQ(0x80000100u, reports_[0].event_id);
    // Searches for the message instead of comparing the whole text, which may carry a log prefix.
    EXPECT_NE(std::wstring::npos, reports_[0].text.find(L"for the event log"));
  }
}
#endif

}  // namespace
}  // namespace logging
