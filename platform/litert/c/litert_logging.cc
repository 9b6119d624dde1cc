/*
 * Keeps a minimum severity per logger and prints messages that reach it to stderr; setters and
 * getters report null arguments through the status.
 */
#include "litert/c/litert_logging.h"

#include <atomic>
#include <cstdio>

struct LiteRtLoggerT {
  // Atomic, so one thread may change the level while others log.
  std::atomic<int> min_severity{kLiteRtLogSeverityInfo};
};

extern "C" {

LiteRtStatus LiteRtGetDefaultLogger(LiteRtLogger* logger) {
  if (!logger) {
    return kLiteRtStatusErrorInvalidArgument;
  }
  // Initialised once even if threads race here, and never deleted, so the handle stays usable
  // during exit.
  static LiteRtLoggerT* default_logger = new LiteRtLoggerT;
  *logger = default_logger;
  return kLiteRtStatusOk;
}

LiteRtStatus LiteRtSetMinLoggerSeverity(LiteRtLogger logger,
                                        LiteRtLogSeverity severity) {
  if (!logger) {
    return kLiteRtStatusErrorInvalidArgument;
  }
  logger->min_severity.store(severity);
  return kLiteRtStatusOk;
}

LiteRtStatus LiteRtGetMinLoggerSeverity(LiteRtLogger logger,
                                        LiteRtLogSeverity* severity) {
  if (!logger || !severity) {
    return kLiteRtStatusErrorInvalidArgument;
  }
  *severity = static_cast<LiteRtLogSeverity>(logger->min_severity.load());
  return kLiteRtStatusOk;
}

void LiteRtLoggerLog(LiteRtLogger logger,
                     LiteRtLogSeverity severity,
                     const char* message) {
  // At the default of info (1), verbose (0) is dropped and warning (2) printed. A minimum of
  // silent mutes everything, since messages of that severity are themselves refused.
  if (logger && severity >= logger->min_severity.load() &&
      severity < kLiteRtLogSeveritySilent) {
    std::fprintf(stderr, "LiteRT: %s\n", message ? message : "");
  }
}

}  // extern "C"
