#ifndef TFLITE_LOGGER_H_
#define TFLITE_LOGGER_H_

namespace tflite {

enum LogSeverity {
  TFLITE_LOG_VERBOSE = 0,
  TFLITE_LOG_INFO = 1,
  TFLITE_LOG_WARNING = 2,
  TFLITE_LOG_ERROR = 3,
  TFLITE_LOG_SILENT = 4,
};

// The minimal logger: messages below the minimum severity are dropped.
// Default: TFLITE_LOG_INFO.
class LoggerOptions {
 public:
  static void SetMinimumLogSeverity(LogSeverity severity);
  static LogSeverity GetMinimumLogSeverity();
};

// Writes `message` to stderr when `severity` reaches the minimum.
void MinimalLog(LogSeverity severity, const char* message);

}  // namespace tflite

#endif  // TFLITE_LOGGER_H_
