/*
 * Keeps the process-wide log thresholds and the sink list, and delivers finished messages.
 * ShouldLog() compares a severity with the minimum level before a LogMessage is built; text is
 * then streamed into the message, and its destructor does the output, first to stderr when the
 * severity reaches that threshold, then to the sinks in the order they were added. The thresholds
 * are atomics read without a lock, while the sink list is only touched under SinkLock().
 */
#include "absl/log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "absl/log/globals.h"

namespace absl {
namespace {

std::atomic<int> g_min_log_level{static_cast<int>(LogSeverityAtLeast::kInfo)};
std::atomic<int> g_stderr_threshold{
    static_cast<int>(LogSeverityAtLeast::kInfo)};

// Allocated on first use and never freed, so code that logs during static destruction still finds
// a live mutex.
std::mutex& SinkLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::vector<LogSink*>& Sinks() {
  static std::vector<LogSink*>* sinks = new std::vector<LogSink*>;
  return *sinks;
}

const char* SeverityLetter(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kInfo:
      return "I";
    case LogSeverity::kWarning:
      return "W";
    case LogSeverity::kError:
      return "E";
    case LogSeverity::kFatal:
      return "F";
  }
  return "?";
}

}  // namespace

LogSeverityAtLeast MinLogLevel() {
  return static_cast<LogSeverityAtLeast>(g_min_log_level.load());
}

void SetMinLogLevel(LogSeverityAtLeast severity) {
  g_min_log_level.store(static_cast<int>(severity));
}

LogSeverityAtLeast StderrThreshold() {
  return static_cast<LogSeverityAtLeast>(g_stderr_threshold.load());
}

void SetStderrThreshold(LogSeverityAtLeast severity) {
  g_stderr_threshold.store(static_cast<int>(severity));
}

void AddLogSink(LogSink* sink) {
  std::lock_guard<std::mutex> hold(SinkLock());
  Sinks().push_back(sink);
}

void RemoveLogSink(LogSink* sink) {
  std::lock_guard<std::mutex> hold(SinkLock());
  auto& sinks = Sinks();
  // Drops every entry equal to sink, so one call undoes repeated adds; an unknown pointer changes
  // nothing.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

namespace log_internal {

bool ShouldLog(LogSeverity severity) {
  // With the minimum at kInfinity (1000) even kFatal (3) fails this test.
  return static_cast<int>(severity) >= g_min_log_level.load();
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  const std::string message = stream_.str();
  if (static_cast<int>(severity_) >= g_stderr_threshold.load()) {
    // Keeps what follows the last slash of either kind: "a/b/c.cc" prints as "c.cc", and a bare
    // name stays whole.
    const char* base = file_;
    for (const char* p = file_; *p; ++p) {
      if (*p == '/' || *p == '\\') {
        base = p + 1;
      }
    }
    std::fprintf(stderr, "%s %s:%d] %s\n", SeverityLetter(severity_), base,
                 line_, message.c_str());
  }
  // Held through every Send(), so messages reach the sinks one at a time. The mutex is not
  // recursive: a sink must not add or remove sinks, or log a message that passes the minimum
  // level, from inside Send().
  std::lock_guard<std::mutex> hold(SinkLock());
  for (LogSink* sink : Sinks()) {
    sink->Send(severity_, message);
  }
}

}  // namespace log_internal
}  // namespace absl
