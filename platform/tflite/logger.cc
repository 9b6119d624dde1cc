/*
 * Holds one atomic severity threshold for the process and prints to stderr the messages that reach
 * it.
 */
#include "tflite/logger.h"

#include <atomic>
#include <cstdio>

namespace tflite {
namespace {
std::atomic<int> g_min_severity{TFLITE_LOG_INFO};
}  // namespace

void LoggerOptions::SetMinimumLogSeverity(LogSeverity severity) {
  g_min_severity.store(severity);
}

LogSeverity LoggerOptions::GetMinimumLogSeverity() {
  return static_cast<LogSeverity>(g_min_severity.load());
}

void MinimalLog(LogSeverity severity, const char* message) {
  // The upper bound drops a message sent at TFLITE_LOG_SILENT itself, which would otherwise pass a
  // SILENT minimum (4 >= 4).
  if (severity >= g_min_severity.load() && severity < TFLITE_LOG_SILENT) {
    std::fprintf(stderr, "TFLite: %s\n", message ? message : "");
  }
}

}  // namespace tflite
