#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <cstdint>
#include <sstream>
#include <string>

#include "base/check.h"

// Engine-style logging: LOG(severity) << ...; VLOG(level) << .... Messages
// below the minimum level, and verbose messages above the verbosity, are
// not even formatted. A message handler may take messages instead of
// stderr (tests use it).
namespace logging {

using LogSeverity = int;
inline constexpr LogSeverity LOGGING_VERBOSE = -1;
inline constexpr LogSeverity LOGGING_INFO = 0;
inline constexpr LogSeverity LOGGING_WARNING = 1;
inline constexpr LogSeverity LOGGING_ERROR = 2;
inline constexpr LogSeverity LOGGING_FATAL = 3;
// <windows.h> defines ERROR as 0, which turns LOG(ERROR) into LOG(0).
inline constexpr LogSeverity LOGGING_0 = LOGGING_ERROR;

// Where the engine's start-up asks messages to go: a set of these bits.
enum LoggingDestination : uint32_t {
  LOG_NONE = 0,
  LOG_TO_FILE = 1 << 0,
  LOG_TO_SYSTEM_DEBUG_LOG = 1 << 1,
  LOG_TO_STDERR = 1 << 2,
};

struct LoggingSettings {
  uint32_t logging_dest = LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR;
};

// Keeps the settings of the engine's logging start-up. Messages still go to
// the message handler or stderr; the destination is only reported back.
bool InitLogging(const LoggingSettings& settings);
uint32_t GetLoggingDestination();

void SetMinLogLevel(LogSeverity level);
LogSeverity GetMinLogLevel();
// The highest VLOG level that is written; 0 (the default) writes none.
void SetVlogLevel(int level);
int GetVlogLevel();

bool ShouldCreateLogMessage(LogSeverity severity);
bool VlogIsOn(int level);

// Returns true when it took the message. `message_start` is the offset of
// the text after the prefix.
using LogMessageHandlerFunction = bool (*)(LogSeverity severity,
                                           const char* file,
                                           int line,
                                           size_t message_start,
                                           const std::string& str);
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  size_t message_start_ = 0;
  std::ostringstream stream_;
};

// Swallows the stream expression when the message is off.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace logging

#define KESTREL_LOG_IS_ON(severity) \
  ::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity)

#define LOG(severity)                                            \
  !KESTREL_LOG_IS_ON(severity)                                   \
      ? (void)0                                                  \
      : ::logging::LogMessageVoidify() &                         \
            ::logging::LogMessage(__FILE__, __LINE__,            \
                                  ::logging::LOGGING_##severity) \
                .stream()

#define VLOG(level)                      \
  !::logging::VlogIsOn(level)            \
      ? (void)0                          \
      : ::logging::LogMessageVoidify() & \
            ::logging::LogMessage(__FILE__, __LINE__, -(level)).stream()

#define DLOG(severity) LOG(severity)

#endif  // BASE_LOGGING_H_
