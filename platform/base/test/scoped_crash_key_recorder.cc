#include "base/test/scoped_crash_key_recorder.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/debug/crash_logging.h"

namespace base::test {

struct ScopedCrashKeyRecorder::State {
  std::vector<std::unique_ptr<debug::CrashKeyString>> keys;
  std::map<const debug::CrashKeyString*, std::string> values;
};

namespace {

class RecordingImplementation : public debug::CrashKeyImplementation {
 public:
  explicit RecordingImplementation(
      std::shared_ptr<ScopedCrashKeyRecorder::State> state)
      : state_(std::move(state)) {}

  debug::CrashKeyString* Allocate(const char name[],
                                  debug::CrashKeySize size) override {
    state_->keys.push_back(std::make_unique<debug::CrashKeyString>(name, size));
    return state_->keys.back().get();
  }
  void Set(debug::CrashKeyString* crash_key, std::string_view value) override {
    state_->values[crash_key] = std::string(value);
  }
  void Clear(debug::CrashKeyString* crash_key) override {
    state_->values.erase(crash_key);
  }

 private:
  const std::shared_ptr<ScopedCrashKeyRecorder::State> state_;
};

}  // namespace

ScopedCrashKeyRecorder::ScopedCrashKeyRecorder()
    : state_(std::make_shared<State>()) {
  debug::SetCrashKeyImplementation(
      std::make_unique<RecordingImplementation>(state_));
}

ScopedCrashKeyRecorder::~ScopedCrashKeyRecorder() {
  debug::SetCrashKeyImplementation(nullptr);
}

std::optional<std::string> ScopedCrashKeyRecorder::GetValue(
    const std::string& name) const {
  for (const auto& [key, value] : state_->values) {
    if (name == key->name) {
      return value;
    }
  }
  return std::nullopt;
}

size_t ScopedCrashKeyRecorder::allocated_count() const {
  return state_->keys.size();
}

}  // namespace base::test
