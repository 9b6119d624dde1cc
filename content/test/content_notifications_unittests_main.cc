// content_notifications_unittests: the notification paths post tasks, so
// every test runs in one mock-time task environment that lives as long as
// the process; crash keys, dumps and log messages are recorded as in
// content_unittests.
#include "base/test/scoped_crash_key_recorder.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "base/test/task_environment.h"
#include "base/test/test_process_setup.h"
#include "content/test/notification_task_environment.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace content {
namespace {
base::test::TaskEnvironment* g_task_environment = nullptr;
}  // namespace

base::test::TaskEnvironment& NotificationTaskEnvironment() {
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
