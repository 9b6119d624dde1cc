#ifndef BASE_TEST_SCOPED_DUMP_RECORDER_H_
#define BASE_TEST_SCOPED_DUMP_RECORDER_H_

#include <string>
#include <vector>

#include "base/location.h"
#include "base/test/scoped_crash_key_recorder.h"

namespace base::test {

// Installs a dump-without-crashing handler that records each dump, for the
// object's lifetime; none is installed afterwards. One at a time. A dump
// carries its call site and the crash keys that the installed
// ScopedCrashKeyRecorder holds at that moment, in setting order (none
// without a recorder).
class ScopedDumpRecorder {
 public:
  struct Dump {
    std::string function_name;
    std::string file_name;
    int line_number = -1;
    std::vector<ScopedCrashKeyRecorder::SetKey> keys;
  };

  ScopedDumpRecorder();
  ScopedDumpRecorder(const ScopedDumpRecorder&) = delete;
  ScopedDumpRecorder& operator=(const ScopedDumpRecorder&) = delete;
  ~ScopedDumpRecorder();

  // The recorder installed now, or null.
  static ScopedDumpRecorder* current();

  const std::vector<Dump>& dumps() const { return dumps_; }
  void Clear() { dumps_.clear(); }

 private:
  static void RecordDump(const Location& location);

  std::vector<Dump> dumps_;
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_DUMP_RECORDER_H_
