#ifndef BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
#define BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_

#include "base/location.h"
#include "base/time/time.h"

namespace base::debug {

// Writes a crash dump of the running process and lets it go on: the crash
// reporter's handler, or a recorder in tests. It is given the call site,
// which stands in for the program counter a dump would show.
using DumpWithoutCrashingFunction = void (*)(const Location& location);

// Installs the handler (null uninstalls). Without one no dump is written.
void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function);

// Writes a dump for `location` through the installed handler unless the
// same call site (function, file and line) had one less than
// `time_between_dumps` ago. The time of the last dump per call site is kept
// under a lock, on the clock of TimeTicks::Now(); a call without a handler
// writes nothing and leaves that time alone. Returns whether a dump was
// written.
bool DumpWithoutCrashing(const Location& location,
                         TimeDelta time_between_dumps);

// Forgets every call site's last dump.
void ClearMapsForTesting();

}  // namespace base::debug

#endif  // BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
