#ifndef CONTENT_TEST_NOTIFICATION_TASK_ENVIRONMENT_H_
#define CONTENT_TEST_NOTIFICATION_TASK_ENVIRONMENT_H_

#include "base/test/task_environment.h"

namespace content {

// The mock-time task environment of content_notifications_unittests: one
// for the whole process, so that the process-wide content objects stay on
// one sequence from test to test.
base::test::TaskEnvironment& NotificationTaskEnvironment();

}  // namespace content

#endif  // CONTENT_TEST_NOTIFICATION_TASK_ENVIRONMENT_H_
