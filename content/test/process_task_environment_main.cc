// The main of content test binaries whose tests share one mock-time task
// environment (main sequence and thread pool) for the whole run: the content
// layer's process-wide objects bind to the sequence that first uses them,
// and these tests post tasks and run work on the thread pool. Crash keys,
// dumps and log messages are recorded as in content_unittests.
#include "base/test/scoped_crash_key_recorder.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "base/test/task_environment.h"
#include "base/test/test_process_setup.h"
#include "content/test/process_task_environment.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace content {
namespace {
base::test::TaskEnvironment* g_task_environment = nullptr;
}  // namespace

base::test::TaskEnvironment& ProcessTaskEnvironment() {
  return *g_task_environment;
}

}  // namespace content

int main(int argc, char** argv) {
  base::test::SetUpTestProcess();
  testing::InitGoogleMock(&argc, argv);
  base::test::ScopedCrashKeyRecorder crash_keys;
  base::test::ScopedDumpRecorder dumps;
  base::test::ScopedLogCapture log;
  base::test::TaskEnvironment task_environment(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  content::g_task_environment = &task_environment;
  const int result = RUN_ALL_TESTS();
  content::g_task_environment = nullptr;
  return result;
}
