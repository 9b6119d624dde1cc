// content_reports_without_crash_keys_unittests: dumps and log messages are
// recorded from the start, but no crash-key implementation is installed
// before the first report.
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "base/test/test_process_setup.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

int main(int argc, char** argv) {
  base::test::SetUpTestProcess();
  testing::InitGoogleMock(&argc, argv);
  base::test::ScopedDumpRecorder dumps;
  base::test::ScopedLogCapture log;
  return RUN_ALL_TESTS();
}
