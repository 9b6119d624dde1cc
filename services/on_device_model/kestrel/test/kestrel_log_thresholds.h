// The runtime's logging thresholds, read and written together, for the
// tests of the backend's logging policy.

#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_LOG_THRESHOLDS_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_LOG_THRESHOLDS_H_

#include "absl/log/globals.h"
#include "litert/c/litert_logging.h"
#include "tflite/logger.h"

namespace on_device_model::kestrel::test {

inline constexpr char kVerboseLogsEnv[] = "KESTREL_LOCAL_AI_VERBOSE_LOGS";

// A snapshot of all four thresholds. The defaulted equality lets a test compare whole snapshots,
// such as one taken before a call and one taken after.
struct Thresholds {
  absl::LogSeverityAtLeast min_log_level;
  absl::LogSeverityAtLeast stderr_threshold;
  LiteRtLogSeverity litert;
  tflite::LogSeverity tflite;
  bool operator==(const Thresholds&) const = default;
};

// Reads the current values without changing them.
inline Thresholds ReadThresholds() {
  LiteRtLogger logger = nullptr;
  LiteRtGetDefaultLogger(&logger);
  // Gives the variable a defined value before the getter fills it in, as the getter's status is
  // not looked at.
  LiteRtLogSeverity litert = kLiteRtLogSeverityDebug;
  LiteRtGetMinLoggerSeverity(logger, &litert);
  // Positional, so the order must follow the fields of Thresholds.
  return {absl::MinLogLevel(), absl::StderrThreshold(), litert,
          tflite::LoggerOptions::GetMinimumLogSeverity()};
}

// Changes settings shared by the whole process, so a test should keep a ReadThresholds() result
// and write it back.
inline void WriteThresholds(const Thresholds& t) {
  absl::SetMinLogLevel(t.min_log_level);
  absl::SetStderrThreshold(t.stderr_threshold);
  LiteRtLogger logger = nullptr;
  LiteRtGetDefaultLogger(&logger);
  LiteRtSetMinLoggerSeverity(logger, t.litert);
  tflite::LoggerOptions::SetMinimumLogSeverity(t.tflite);
}

// Differs from kQuiet in all four fields, so a threshold left unchanged shows up in a comparison.
inline constexpr Thresholds kChatty = {
    absl::LogSeverityAtLeast::kInfo, absl::LogSeverityAtLeast::kWarning,
    kLiteRtLogSeverityVerbose, tflite::TFLITE_LOG_INFO};
inline constexpr Thresholds kQuiet = {
    absl::LogSeverityAtLeast::kError, absl::LogSeverityAtLeast::kError,
    kLiteRtLogSeverityError, tflite::TFLITE_LOG_ERROR};

}  // namespace on_device_model::kestrel::test

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_LOG_THRESHOLDS_H_
