#ifndef CONTENT_TEST_WEBSOCKET_TASK_ENVIRONMENT_H_
#define CONTENT_TEST_WEBSOCKET_TASK_ENVIRONMENT_H_

#include "base/test/task_environment.h"

namespace content {

// The mock-time task environment of content_websocket_unittests, which
// lives as long as the process.
base::test::TaskEnvironment& WebSocketTaskEnvironment();

}  // namespace content

#endif  // CONTENT_TEST_WEBSOCKET_TASK_ENVIRONMENT_H_
