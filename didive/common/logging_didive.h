#ifndef DIDIVE_COMMON_LOGGING_DIDIVE_H_
#define DIDIVE_COMMON_LOGGING_DIDIVE_H_

#include <cstdint>

#include "base/command_line.h"

namespace logging {

// The Event Log category and message id of the process's error messages.
inline constexpr uint16_t kProductEventLogCategory = 1;
inline constexpr uint32_t kProductEventLogMessageId = 0x80000100;

// The engine's logging start-up: the minimum level ("log-level", a severity
// from 0 to 3; info otherwise), the destinations and, on Windows, the
// event-tracing provider and the Event Log source, which is the app id with
// the install's suffix.
void ProductEventLogSetup(const base::CommandLine& command_line);

}  // namespace logging

#endif  // DIDIVE_COMMON_LOGGING_DIDIVE_H_
