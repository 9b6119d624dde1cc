#ifndef CONTENT_TEST_KESTREL_REPORT_TEST_BASE_H_
#define CONTENT_TEST_KESTREL_REPORT_TEST_BASE_H_

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "gtest/gtest.h"

namespace content {

// A test that reads what the partition reports wrote, through the
// recorders the test binary's main installed: each test starts with none
// recorded, no dump throttled and the minimum log level it ends with.
class KestrelReportTestBase : public testing::Test {
 protected:
  using Dump = base::test::ScopedDumpRecorder::Dump;
  using Message = base::test::ScopedLogCapture::Message;

  void SetUp() override;
  void TearDown() override;

  const std::vector<Dump>& dumps() const;
  // The messages written at `severity`.
  std::vector<Message> MessagesAt(logging::LogSeverity severity) const;
  // Forgets what was recorded so far (the throttle keeps its times).
  void ClearRecords();

 private:
  logging::LogSeverity min_log_level_ = logging::LOGGING_INFO;
};

}  // namespace content

#endif  // CONTENT_TEST_KESTREL_REPORT_TEST_BASE_H_
