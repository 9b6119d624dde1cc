// content_unittests: the crash keys, dumps and log messages of every test
// are recorded by one set of recorders that lives as long as the process,
// since a report allocates its crash keys once per process.
#include "base/test/scoped_crash_key_recorder.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "base/test/test_process_setup.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

int main(int argc, char** argv) {
  base::test::SetUpTestProcess();
  testing::InitGoogleMock(&argc, argv);
  base::test::ScopedCrashKeyRecorder crash_keys;
  base::test::ScopedDumpRecorder dumps;
  base::test::ScopedLogCapture log;
  return RUN_ALL_TESTS();
}
