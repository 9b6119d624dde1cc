/*
 * Sets up logging for a process in one call: destinations first, then the minimum level from the
 * command line, then on Windows the trace provider and the Event Log source. The source name is
 * built from the install details, so these must be in place before ProductEventLogSetup runs.
 */
#include "didive/common/logging_didive.h"

#include <string>

#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "didive/install_static/kestrel_install_modes.h"

#if defined(_WIN32)
#include "base/logging_win.h"
#include "base/strings/utf_string_conversions.h"
#endif

namespace logging {
namespace {

constexpr char kLoggingLevelSwitch[] = "log-level";

#if defined(_WIN32)
// The engine's event-tracing provider.
constexpr GUID kDidiveTraceProviderName = {
    0x4f1c8a52,
    0x2b7e,
    0x4d09,
    {0x9a, 0x61, 0x3c, 0xe8, 0x15, 0x7d, 0xb2, 0x40}};
#endif

// A missing, unparsable or out-of-range value counts as info: "2" gives LOGGING_ERROR, while "4",
// "-1" and "2x" give LOGGING_INFO.
LogSeverity GetRequestedLevel(const base::CommandLine& command_line) {
  int level = LOGGING_INFO;
  if (!command_line.HasSwitch(kLoggingLevelSwitch) ||
      !base::StringToInt(command_line.GetSwitchValueASCII(kLoggingLevelSwitch),
                         &level) ||
      level < LOGGING_INFO || level > LOGGING_FATAL) {
    // Returns the constant, not `level`, which a failed parse may have changed.
    return LOGGING_INFO;
  }
  return level;
}

}  // namespace

void ProductEventLogSetup(const base::CommandLine& command_line) {
  LoggingSettings settings;
  settings.logging_dest = LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR;
  InitLogging(settings);
  SetMinLogLevel(GetRequestedLevel(command_line));

#if defined(_WIN32)
  LogEventProvider::Initialize(kDidiveTraceProviderName);

  // Error messages reach the Event Log under the product's own source, so
  // each install mode's messages stay apart.
  std::wstring source;
  install_static::AppIdBuilder(/*with_suffix=*/true, &source);
  SetEventSource(base::WideToUTF8(source), kProductEventLogCategory,
                 kProductEventLogMessageId);
#endif
}

}  // namespace logging
