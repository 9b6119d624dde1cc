#ifndef ABSL_LOG_GLOBALS_H_
#define ABSL_LOG_GLOBALS_H_

#include "absl/base/log_severity.h"

namespace absl {

// Messages below the minimum log level are dropped. Default: kInfo.
LogSeverityAtLeast MinLogLevel();
void SetMinLogLevel(LogSeverityAtLeast severity);

// Messages at or above the stderr threshold are also written to stderr.
// Default: kInfo.
LogSeverityAtLeast StderrThreshold();
void SetStderrThreshold(LogSeverityAtLeast severity);
inline void SetStderrThreshold(LogSeverity severity) {
  SetStderrThreshold(static_cast<LogSeverityAtLeast>(severity));
}

}  // namespace absl

#endif  // ABSL_LOG_GLOBALS_H_
