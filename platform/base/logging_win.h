#ifndef BASE_LOGGING_WIN_H_
#define BASE_LOGGING_WIN_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace logging {

// The Windows Event Log source of the process's error messages: from now on
// each ERROR (and FATAL) message is reported under the source `name` (UTF-8)
// with `category` and `event_id`. An empty name stops the reports.
void SetEventSource(const std::string& name,
                    uint16_t category,
                    uint32_t event_id);

// What takes the reports: by default ReportEventW on the local Event Log,
// one error event with `text` as its single string. Returns whether the
// event was written.
using EventLogReportFunction = bool (*)(const std::wstring& source,
                                        uint16_t category,
                                        uint32_t event_id,
                                        const std::wstring& text);
// Null puts back the default.
void SetEventLogReportFunctionForTesting(EventLogReportFunction function);
// The default: registers the source, reports and deregisters it.
bool ReportToWindowsEventLog(const std::wstring& source,
                             uint16_t category,
                             uint32_t event_id,
                             const std::wstring& text);

// The engine's event-tracing provider. There is no tracing session here:
// the provider is kept, not registered with the system.
class LogEventProvider {
 public:
  LogEventProvider() = delete;

  static void Initialize(const GUID& provider_name);
  // Whether Initialize ran, and with which provider.
  static bool GetProviderForTesting(GUID* provider_name);
  static void UninitializeForTesting();
};

namespace internal {
// Reports one error message (without its line end) when a source is set.
void ReportErrorToEventLog(std::string_view message);
}  // namespace internal

}  // namespace logging

#endif  // BASE_LOGGING_WIN_H_
