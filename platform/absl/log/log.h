#ifndef ABSL_LOG_LOG_H_
#define ABSL_LOG_LOG_H_

#include <sstream>
#include <string>

#include "absl/base/log_severity.h"

// ABSL_LOG(INFO|WARNING|ERROR) << ...: dropped below the minimum log level,
// written to stderr at or above the stderr threshold, and always handed to
// the registered sinks when not dropped.
namespace absl {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Send(LogSeverity severity, const std::string& message) = 0;
};

// Sinks must stay alive until removed.
void AddLogSink(LogSink* sink);
void RemoveLogSink(LogSink* sink);

namespace log_internal {

bool ShouldLog(LogSeverity severity);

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
  std::ostringstream stream_;
};

class Voidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace log_internal
}  // namespace absl

namespace absl::log_internal {
inline constexpr LogSeverity kSeverityINFO = LogSeverity::kInfo;
inline constexpr LogSeverity kSeverityWARNING = LogSeverity::kWarning;
inline constexpr LogSeverity kSeverityERROR = LogSeverity::kError;
}  // namespace absl::log_internal

#define ABSL_LOG(severity)                                                     \
  !::absl::log_internal::ShouldLog(::absl::log_internal::kSeverity##severity)  \
      ? (void)0                                                                \
      : ::absl::log_internal::Voidify() &                                      \
            ::absl::log_internal::LogMessage(                                  \
                __FILE__, __LINE__, ::absl::log_internal::kSeverity##severity) \
                .stream()

#endif  // ABSL_LOG_LOG_H_
