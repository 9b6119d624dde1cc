/*
 * Forwards error messages to the Windows Event Log under a source name that can be set at run
 * time, and keeps the tracing provider's GUID. Both live in one lock-guarded record. A report
 * copies the name and numbers under the lock, then calls either the installed report function or
 * the system one; with no name set it does nothing.
 */
#include "base/logging_win.h"

#include <atomic>

#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"

namespace logging {
namespace {

struct EventSource {
  base::Lock lock;
  std::wstring name;
  uint16_t category = 0;
  uint32_t event_id = 0;
  bool provider_set = false;
  GUID provider = {};
};

// Allocated once and not deleted, so the lock and the name stay usable for messages logged while
// static objects are destroyed at exit.
EventSource& GetEventSource() {
  static EventSource* source = new EventSource;
  return *source;
}

std::atomic<EventLogReportFunction> g_report_function{nullptr};

}  // namespace

void SetEventSource(const std::string& name,
                    uint16_t category,
                    uint32_t event_id) {
  EventSource& source = GetEventSource();
  base::AutoLock hold(source.lock);
  source.name = base::UTF8ToWide(name);
  source.category = category;
  source.event_id = event_id;
}

void SetEventLogReportFunctionForTesting(EventLogReportFunction function) {
  g_report_function = function;
}

bool ReportToWindowsEventLog(const std::wstring& source,
                             uint16_t category,
                             uint32_t event_id,
                             const std::wstring& text) {
  // The null server name selects the local machine.
  HANDLE event_log = ::RegisterEventSourceW(nullptr, source.c_str());
  if (!event_log) {
    return false;
  }
  const wchar_t* strings[] = {text.c_str()};
  const BOOL reported =
      ::ReportEventW(event_log, EVENTLOG_ERROR_TYPE, category, event_id,
                     /*lpUserSid=*/nullptr, /*wNumStrings=*/1,
                     /*dwDataSize=*/0, strings, /*lpRawData=*/nullptr);
  ::DeregisterEventSource(event_log);
  return reported != FALSE;
}

// static
void LogEventProvider::Initialize(const GUID& provider_name) {
  EventSource& source = GetEventSource();
  base::AutoLock hold(source.lock);
  source.provider_set = true;
  source.provider = provider_name;
}

// static
bool LogEventProvider::GetProviderForTesting(GUID* provider_name) {
  EventSource& source = GetEventSource();
  base::AutoLock hold(source.lock);
  // Without a provider the caller's GUID is left as it was.
  if (source.provider_set) {
    *provider_name = source.provider;
  }
  return source.provider_set;
}

// static
void LogEventProvider::UninitializeForTesting() {
  EventSource& source = GetEventSource();
  base::AutoLock hold(source.lock);
  source.provider_set = false;
  source.provider = {};
}

namespace internal {

void ReportErrorToEventLog(std::string_view message) {
  std::wstring name;
  uint16_t category;
  uint32_t event_id;
  {
    // The three values are copied under one hold of the lock, so a concurrent SetEventSource()
    // cannot mix an old name with a new id.
    EventSource& source = GetEventSource();
    base::AutoLock hold(source.lock);
    if (source.name.empty()) {
      return;
    }
    name = source.name;
    category = source.category;
    event_id = source.event_id;
  }
  // Reported outside the lock: a report must not hold up other messages.
  EventLogReportFunction report = g_report_function;
  if (!report) {
    report = &ReportToWindowsEventLog;
  }
  // The result is dropped: logging a failure as an ERROR here would lead straight back into this
  // function.
  report(name, category, event_id, base::UTF8ToWide(message));
}

}  // namespace internal

}  // namespace logging
