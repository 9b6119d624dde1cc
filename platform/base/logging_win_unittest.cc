/*
 * Tests which messages reach the Event Log and with what source, numbers and text, mostly by
 * replacing the report function with one that records into the running test's vector. One test
 * calls the system functions directly, and another checks that the tracing provider is kept and
 * cleared. The source, report function, handler and provider are process-wide, so the tests put
 * them back.
 */
#include "base/logging_win.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "gtest/gtest.h"

namespace logging {
namespace {

struct Report {
  std::wstring source;
  uint16_t category;
  uint32_t event_id;
  std::wstring text;
};

std::vector<Report>* g_reports = nullptr;

bool RecordReport(const std::wstring& source,
                  uint16_t category,
                  uint32_t event_id,
                  const std::wstring& text) {
  g_reports->push_back({source, category, event_id, text});
  return true;
}

// Claims each message, so that nothing goes on to stderr.
bool TakeEverything(LogSeverity severity,
                    const char* file,
                    int line,
                    size_t message_start,
                    const std::string& str) {
  return true;
}

class EventLogSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    g_reports = &reports_;
    SetEventLogReportFunctionForTesting(&RecordReport);
  }
  void TearDown() override {
    SetEventSource("", 0, 0);
    // The recorder is uninstalled before g_reports is cleared, since RecordReport() dereferences
    // that pointer.
    SetEventLogReportFunctionForTesting(nullptr);
    SetLogMessageHandler(nullptr);
    g_reports = nullptr;
  }

  std::vector<Report> reports_;
};

TEST_F(EventLogSinkTest, ErrorMessagesOnlyUnderTheSource) {
  LOG(ERROR) << "before any source";
  EXPECT_TRUE(reports_.empty());

  // The bytes C3 A9 are the UTF-8 form of U+00E9, so the wide source name expected below shows
  // that the name was converted.
  SetEventSource("KestrelApp\xc3\xa9", 1, 0x80000100);
  LOG(INFO) << "info";
  LOG(WARNING) << "warning";
  VLOG(1) << "verbose";
  EXPECT_TRUE(reports_.empty());

  LOG(ERROR) << "broken " << 42;
  // ASSERT ends the test here if nothing was recorded, before reports_[0] is read.
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ(L"KestrelApp\u00e9", reports_[0].source);
  EXPECT_EQ(1, reports_[0].category);
  EXPECT_EQ(0x80000100u, reports_[0].event_id);
  // The whole message as logged, without its line end.
  const std::wstring& text = reports_[0].text;
  // Position 0 means the text begins with the prefix. The line number is left out, so edits higher
  // up do not break the test.
  EXPECT_EQ(0u, text.find(L"[ERROR:logging_win_unittest.cc(")) << text;
  EXPECT_NE(std::wstring::npos, text.find(L")] broken 42")) << text;
  EXPECT_NE(L'\n', text.back());

  // A handler that takes messages does not keep them from the Event Log.
  SetLogMessageHandler(&TakeEverything);
  LOG(ERROR) << "handled";
  ASSERT_EQ(2u, reports_.size());
  EXPECT_NE(std::wstring::npos, reports_[1].text.find(L"handled"));

  // An empty source stops the reports.
  SetEventSource("", 1, 0x80000100);
  LOG(ERROR) << "after";
  EXPECT_EQ(2u, reports_.size());
}

// The real Event Log functions: registering a source that was never
// installed is allowed, and the event is written with a generic text.
TEST(EventLogTest, ReportsThroughTheSystem) {
  EXPECT_TRUE(ReportToWindowsEventLog(L"KestrelAppTest", 1, 0x80000100,
                                      L"event log smoke test"));
}

TEST(LogEventProviderTest, KeepsTheProvider) {
  constexpr GUID kProvider = {
      0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts from a known state, as the provider outlives a single test.
  LogEventProvider::UninitializeForTesting();
  GUID provider = {};
  EXPECT_FALSE(LogEventProvider::GetProviderForTesting(&provider));
  LogEventProvider::Initialize(kProvider);
  ASSERT_TRUE(LogEventProvider::GetProviderForTesting(&provider));
  EXPECT_TRUE(IsEqualGUID(kProvider, provider));
  LogEventProvider::UninitializeForTesting();
}

}  // namespace
}  // namespace logging
