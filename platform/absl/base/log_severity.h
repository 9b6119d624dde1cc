#ifndef ABSL_BASE_LOG_SEVERITY_H_
#define ABSL_BASE_LOG_SEVERITY_H_

namespace absl {

enum class LogSeverity : int {
  kInfo = 0,
  kWarning = 1,
  kError = 2,
  kFatal = 3,
};

// Thresholds take the same values; kInfinity writes nothing.
enum class LogSeverityAtLeast : int {
  kInfo = 0,
  kWarning = 1,
  kError = 2,
  kFatal = 3,
  kInfinity = 1000,
};

}  // namespace absl

#endif  // ABSL_BASE_LOG_SEVERITY_H_
