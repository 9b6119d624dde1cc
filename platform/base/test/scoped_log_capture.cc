/*
 * Collects log messages through a static handler that finds the active capture in g_current. The
 * handler installed before is kept and put back at destruction, but is not called in between.
 */
#include "base/test/scoped_log_capture.h"

#include <algorithm>

#include "base/check.h"

namespace base::test {
namespace {

ScopedLogCapture* g_current = nullptr;

}  // namespace

ScopedLogCapture::ScopedLogCapture()
    : previous_(logging::GetLogMessageHandler()) {
  DCHECK(!g_current);
  g_current = this;
  logging::SetLogMessageHandler(&ScopedLogCapture::OnMessage);
}

ScopedLogCapture::~ScopedLogCapture() {
  logging::SetLogMessageHandler(previous_);
  g_current = nullptr;
}

// static
ScopedLogCapture* ScopedLogCapture::current() {
  return g_current;
}

// static
bool ScopedLogCapture::OnMessage(logging::LogSeverity severity,
                                 const char* file,
                                 int line,
                                 size_t message_start,
                                 const std::string& str) {
  if (!g_current) {
    return false;
  }
  // The clamp matters because substr throws when the start lies past the end.
  std::string text = str.substr(std::min(message_start, str.size()));
  if (!text.empty() && text.back() == '\n') {
    // Removes one line break only, so "x\n\n" is kept as "x\n".
    text.pop_back();
  }
  g_current->messages_.push_back({severity, file ? file : "", line, text});
  // A fatal message still reaches stderr before the process ends.
  return severity < logging::LOGGING_FATAL;
}

}  // namespace base::test
