/*
 * Gives report tests a clean start and reads back what was recorded. The recorders outlive the
 * single test, so SetUp() has to empty them, and the reading methods go to whichever recorder is
 * current.
 */
#include "content/test/kestrel_report_test_base.h"

#include "base/check.h"
#include "base/debug/dump_without_crashing.h"

namespace content {

void KestrelReportTestBase::SetUp() {
  ASSERT_TRUE(base::test::ScopedDumpRecorder::current());
  ASSERT_TRUE(base::test::ScopedLogCapture::current());
  min_log_level_ = logging::GetMinLogLevel();
  // The dump throttle also outlasts a test: without this, a dump from an earlier test could
  // suppress one expected here.
  base::debug::ClearMapsForTesting();
  ClearRecords();
}

void KestrelReportTestBase::TearDown() {
  logging::SetMinLogLevel(min_log_level_);
  base::debug::ClearMapsForTesting();
}

const std::vector<KestrelReportTestBase::Dump>& KestrelReportTestBase::dumps()
    const {
  return base::test::ScopedDumpRecorder::current()->dumps();
}

std::vector<KestrelReportTestBase::Message> KestrelReportTestBase::MessagesAt(
    logging::LogSeverity severity) const {
  std::vector<Message> messages;
  // Matches are copied, so they stay valid after ClearRecords().
  for (const Message& message :
       base::test::ScopedLogCapture::current()->messages()) {
    if (message.severity == severity) {
      messages.push_back(message);
    }
  }
  return messages;
}

void KestrelReportTestBase::ClearRecords() {
  base::test::ScopedDumpRecorder::current()->Clear();
  base::test::ScopedLogCapture::current()->Clear();
}

}  // namespace content
