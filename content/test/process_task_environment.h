#ifndef CONTENT_TEST_PROCESS_TASK_ENVIRONMENT_H_
#define CONTENT_TEST_PROCESS_TASK_ENVIRONMENT_H_

#include "base/test/task_environment.h"

namespace content {

// The mock-time task environment of a test binary built with
// process_task_environment_main.cc; it lives as long as the process.
base::test::TaskEnvironment& ProcessTaskEnvironment();

}  // namespace content

#endif  // CONTENT_TEST_PROCESS_TASK_ENVIRONMENT_H_
