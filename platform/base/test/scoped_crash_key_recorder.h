#ifndef BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_
#define BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base::test {

// Installs a crash-key implementation that keeps each key's current value,
// for the object's lifetime; none is installed afterwards. One at a time.
class ScopedCrashKeyRecorder {
 public:
  // A key that is set, as a dump would carry it.
  struct SetKey {
    std::string name;
    std::string value;
    friend bool operator==(const SetKey&, const SetKey&) = default;
  };

  ScopedCrashKeyRecorder();
  ScopedCrashKeyRecorder(const ScopedCrashKeyRecorder&) = delete;
  ScopedCrashKeyRecorder& operator=(const ScopedCrashKeyRecorder&) = delete;
  ~ScopedCrashKeyRecorder();

  // The recorder installed now, or null.
  static ScopedCrashKeyRecorder* current();

  // The value of the key named `name`, or nothing when it is not set. Of two
  // set keys of one name, the one set last.
  std::optional<std::string> GetValue(const std::string& name) const;
  // The keys set now, in the order they were set (setting a key again moves
  // it to the end). Keys of one name are distinct objects and all appear.
  std::vector<SetKey> GetSetKeys() const;
  // How many keys were allocated, set or not.
  size_t allocated_count() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_CRASH_KEY_RECORDER_H_
