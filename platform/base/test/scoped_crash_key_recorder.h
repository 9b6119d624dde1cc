#ifndef BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_
#define BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace base::test {

// Installs a crash-key implementation that keeps each key's current value,
// for the object's lifetime; none is installed afterwards.
class ScopedCrashKeyRecorder {
 public:
  ScopedCrashKeyRecorder();
  ScopedCrashKeyRecorder(const ScopedCrashKeyRecorder&) = delete;
  ScopedCrashKeyRecorder& operator=(const ScopedCrashKeyRecorder&) = delete;
  ~ScopedCrashKeyRecorder();

  // The value of the key named `name`, or nothing when it is not set.
  std::optional<std::string> GetValue(const std::string& name) const;
  // How many keys were allocated, set or not.
  size_t allocated_count() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_
