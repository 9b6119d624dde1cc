/*
 * Keeps crash keys in a State shared by the recorder, which reads it, and the installed
 * implementation, which writes it. Allocate creates a key, Set and Clear change its entry in the
 * value list, and the getters work from that list. Shared ownership keeps the State alive for
 * whichever of the two goes last.
 */
#include "base/test/scoped_crash_key_recorder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/check.h"
#include "base/debug/crash_logging.h"

namespace base::test {

struct ScopedCrashKeyRecorder::State {
  // Owned through pointers, so the addresses that Allocate hands out, and that the value list
  // holds, stay valid when the vector grows. Clearing a key does not free it.
  std::vector<std::unique_ptr<debug::CrashKeyString>> keys;
  // The set keys in setting order.
  std::vector<std::pair<const debug::CrashKeyString*, std::string>> values;

  void Erase(const debug::CrashKeyString* crash_key) {
    std::erase_if(values, [crash_key](const auto& set) {
      return set.first == crash_key;
    });
  }
};

namespace {

ScopedCrashKeyRecorder* g_current = nullptr;

class RecordingImplementation : public debug::CrashKeyImplementation {
 public:
  explicit RecordingImplementation(
      std::shared_ptr<ScopedCrashKeyRecorder::State> state)
      : state_(std::move(state)) {}

  debug::CrashKeyString* Allocate(const char name[],
                                  debug::CrashKeySize size) override {
    // Each call makes a new key, even for a name already in use.
    state_->keys.push_back(std::make_unique<debug::CrashKeyString>(name, size));
    return state_->keys.back().get();
  }
  void Set(debug::CrashKeyString* crash_key, std::string_view value) override {
    // Erasing first leaves at most one entry per key and puts it last: setting A, B and A again
    // leaves B, A.
    state_->Erase(crash_key);
    state_->values.emplace_back(crash_key, std::string(value));
  }
  void Clear(debug::CrashKeyString* crash_key) override {
    state_->Erase(crash_key);
  }

 private:
  const std::shared_ptr<ScopedCrashKeyRecorder::State> state_;
};

}  // namespace

ScopedCrashKeyRecorder::ScopedCrashKeyRecorder()
    : state_(std::make_shared<State>()) {
  DCHECK(!g_current);
  debug::SetCrashKeyImplementation(
      std::make_unique<RecordingImplementation>(state_));
  g_current = this;
}

ScopedCrashKeyRecorder::~ScopedCrashKeyRecorder() {
  g_current = nullptr;
  debug::SetCrashKeyImplementation(nullptr);
}

// static
ScopedCrashKeyRecorder* ScopedCrashKeyRecorder::current() {
  return g_current;
}

std::optional<std::string> ScopedCrashKeyRecorder::GetValue(
    const std::string& name) const {
  // Searches from the newest entry. If two keys named "id" are set to "a" and then "b", this gives
  // "b", and "a" once the second is cleared.
  for (auto it = state_->values.rbegin(); it != state_->values.rend(); ++it) {
    if (name == it->first->name) {
      return it->second;
    }
  }
  return std::nullopt;
}

std::vector<ScopedCrashKeyRecorder::SetKey> ScopedCrashKeyRecorder::GetSetKeys()
    const {
  std::vector<SetKey> keys;
  for (const auto& [key, value] : state_->values) {
    keys.push_back({key->name, value});
  }
  return keys;
}

size_t ScopedCrashKeyRecorder::allocated_count() const {
  return state_->keys.size();
}

}  // namespace base::test
