#ifndef LITERT_C_LITERT_LOGGING_H_
#define LITERT_C_LITERT_LOGGING_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  kLiteRtLogSeverityDebug = -1,
  kLiteRtLogSeverityVerbose = 0,
  kLiteRtLogSeverityInfo = 1,
  kLiteRtLogSeverityWarning = 2,
  kLiteRtLogSeverityError = 3,
  kLiteRtLogSeveritySilent = 4,
} LiteRtLogSeverity;

typedef enum {
  kLiteRtStatusOk = 0,
  kLiteRtStatusErrorInvalidArgument = 1,
} LiteRtStatus;

typedef struct LiteRtLoggerT* LiteRtLogger;

// The process's default logger, created on first use. Its minimum severity
// starts at info.
LiteRtStatus LiteRtGetDefaultLogger(LiteRtLogger* logger);
LiteRtStatus LiteRtSetMinLoggerSeverity(LiteRtLogger logger,
                                        LiteRtLogSeverity severity);
LiteRtStatus LiteRtGetMinLoggerSeverity(LiteRtLogger logger,
                                        LiteRtLogSeverity* severity);
// Writes `message` to stderr when `severity` reaches the logger's minimum.
void LiteRtLoggerLog(LiteRtLogger logger,
                     LiteRtLogSeverity severity,
                     const char* message);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // LITERT_C_LITERT_LOGGING_H_
