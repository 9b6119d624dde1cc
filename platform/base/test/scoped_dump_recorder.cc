/*
 * Turns each dump request into an entry of the current recorder, which the static handler finds
 * through g_current. The pointer is set before the handler is installed and cleared after it is
 * removed.
 */
#include "base/test/scoped_dump_recorder.h"

#include "base/check.h"
#include "base/debug/dump_without_crashing.h"

namespace base::test {
namespace {

ScopedDumpRecorder* g_current = nullptr;

}  // namespace

ScopedDumpRecorder::ScopedDumpRecorder() {
  DCHECK(!g_current);
  g_current = this;
  debug::SetDumpWithoutCrashingFunction(&ScopedDumpRecorder::RecordDump);
}

ScopedDumpRecorder::~ScopedDumpRecorder() {
  debug::SetDumpWithoutCrashingFunction(nullptr);
  g_current = nullptr;
}

// static
ScopedDumpRecorder* ScopedDumpRecorder::current() {
  return g_current;
}

// static
void ScopedDumpRecorder::RecordDump(const Location& location) {
  if (!g_current) {
    return;
  }
  Dump dump;
  // A null name becomes an empty string, since a std::string must not be built from null.
  dump.function_name = location.function_name() ? location.function_name() : "";
  dump.file_name = location.file_name() ? location.file_name() : "";
  dump.line_number = location.line_number();
  if (ScopedCrashKeyRecorder* keys = ScopedCrashKeyRecorder::current()) {
    // A copy, so later key changes leave this dump as it was.
    dump.keys = keys->GetSetKeys();
  }
  g_current->dumps_.push_back(std::move(dump));
}

}  // namespace base::test
