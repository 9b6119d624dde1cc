/*
 * Builds each log message as a bracketed prefix followed by the streamed text and delivers it when
 * the LogMessage is destroyed, which for the logging macros is the end of the statement. Levels
 * are tested before a LogMessage is built, through ShouldCreateLogMessage() or VlogIsOn(); neither
 * its constructor nor its destructor filters by them again. The settings are process-wide atomics,
 * so threads may log while one of them changes.
 */
#include "base/logging.h"

#include <atomic>
#include <cstdio>

#include "base/immediate_crash.h"

#if defined(_WIN32)
#include "base/logging_win.h"
#endif

namespace logging {

namespace {

std::atomic<LogSeverity> g_min_log_level{LOGGING_INFO};
std::atomic<int> g_vlog_level{0};
std::atomic<LogMessageHandlerFunction> g_handler{nullptr};
std::atomic<uint32_t> g_logging_destination{LOG_TO_SYSTEM_DEBUG_LOG |
                                            LOG_TO_STDERR};

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LOGGING_INFO:
      return "INFO";
    case LOGGING_WARNING:
      return "WARNING";
    case LOGGING_ERROR:
      return "ERROR";
    case LOGGING_FATAL:
      return "FATAL";
    default:
      return "VERBOSE";
  }
}

}  // namespace

bool InitLogging(const LoggingSettings& settings) {
  g_logging_destination = settings.logging_dest;
  return true;
}

uint32_t GetLoggingDestination() {
  return g_logging_destination;
}

void SetMinLogLevel(LogSeverity level) {
  // Capped at FATAL, so a level of 7 is stored as 3 and GetMinLogLevel() returns 3.
  g_min_log_level = level < LOGGING_FATAL ? level : LOGGING_FATAL;
}

LogSeverity GetMinLogLevel() {
  return g_min_log_level;
}

void SetVlogLevel(int level) {
  g_vlog_level = level;
}

int GetVlogLevel() {
  return g_vlog_level;
}

bool ShouldCreateLogMessage(LogSeverity severity) {
  return severity >= g_min_log_level || severity == LOGGING_FATAL;
}

bool VlogIsOn(int level) {
  return level <= g_vlog_level;
}

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_handler = handler;
}

LogMessageHandlerFunction GetLogMessageHandler() {
  return g_handler;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  // Keeps what follows the last slash of either kind: "a/b.cc" and "a\b.cc" both give "b.cc".
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  stream_ << '[' << SeverityName(severity) << ':' << base << '(' << line
          << ")] ";
  // The length of the prefix, so a handler can skip it: "[ERROR:b.cc(12)] " gives 17.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  std::string text = stream_.str();
#if defined(_WIN32)
  // The Event Log is a destination of its own: it gets error messages
  // whether or not a handler takes them.
  if (severity_ >= LOGGING_ERROR) {
    internal::ReportErrorToEventLog(
        std::string_view(text).substr(0, text.size() - 1));
  }
#endif
  // Read once, so the null test and the call use the same handler even if another thread replaces
  // it in between.
  LogMessageHandlerFunction handler = g_handler;
  if (!handler || !handler(severity_, file_, line_, message_start_, text)) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  // Comes last, so a fatal message has been handed on before the process ends.
  if (severity_ == LOGGING_FATAL)
    base::ImmediateCrash();
}

}  // namespace logging
