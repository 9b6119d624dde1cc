#include "base/debug/dump_without_crashing.h"

#include <atomic>
#include <map>
#include <string>
#include <tuple>

#include "base/synchronization/lock.h"

namespace base::debug {
namespace {

std::atomic<DumpWithoutCrashingFunction> g_dump_function{nullptr};

// A call site by its names: two Location objects of one site compare equal
// even where the linker keeps two copies of a literal.
using CallSite = std::tuple<std::string, std::string, int>;

struct DumpTimes {
  Lock lock;
  std::map<CallSite, TimeTicks> last_dump;
};

DumpTimes& GetDumpTimes() {
  static DumpTimes* times = new DumpTimes();
  return *times;
}

CallSite ToCallSite(const Location& location) {
  return {location.function_name() ? location.function_name() : "",
          location.file_name() ? location.file_name() : "",
          location.line_number()};
}

// Whether the call site is due, and if so records now as its last dump.
bool ShouldDump(const Location& location, TimeDelta time_between_dumps) {
  const TimeTicks now = TimeTicks::Now();
  DumpTimes& times = GetDumpTimes();
  AutoLock lock(times.lock);
  auto [it, inserted] = times.last_dump.try_emplace(ToCallSite(location), now);
  if (inserted) {
    return true;
  }
  if (now - it->second < time_between_dumps) {
    return false;
  }
  it->second = now;
  return true;
}

}  // namespace

void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function) {
  g_dump_function = function;
}

bool DumpWithoutCrashing(const Location& location,
                         TimeDelta time_between_dumps) {
  // Without a handler nothing is written, so nothing is throttled either:
  // the first call once one is installed still dumps.
  DumpWithoutCrashingFunction function = g_dump_function;
  if (!function || !ShouldDump(location, time_between_dumps)) {
    return false;
  }
  function(location);
  return true;
}

void ClearMapsForTesting() {
  DumpTimes& times = GetDumpTimes();
  AutoLock lock(times.lock);
  times.last_dump.clear();
}

}  // namespace base::debug
