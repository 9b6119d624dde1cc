/*
 * Gives tests a scoped override of one runtime feature flag, which is shared through
 * RuntimeEnabledFeatures.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_TESTING_RUNTIME_ENABLED_FEATURES_TEST_HELPERS_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_TESTING_RUNTIME_ENABLED_FEATURES_TEST_HELPERS_H_

#include "third_party/blink/renderer/platform/runtime_enabled_features.h"

namespace blink {

// Sets the feature for the scope and puts the former value back after.
class ScopedLeftClickToHandleSuggestionForTest {
 public:
  // The former value is read in the initializer list, before the body overwrites it. Scopes can
  // nest: an inner one saves what the outer one set, and destruction in reverse order unwinds
  // them.
  explicit ScopedLeftClickToHandleSuggestionForTest(bool enabled)
      : saved_(RuntimeEnabledFeatures::LeftClickToHandleSuggestionEnabled()) {
    RuntimeEnabledFeatures::SetLeftClickToHandleSuggestionEnabled(enabled);
  }
  // A copy would restore the saved value a second time, at the end of its own life.
  ScopedLeftClickToHandleSuggestionForTest(
      const ScopedLeftClickToHandleSuggestionForTest&) = delete;
  ScopedLeftClickToHandleSuggestionForTest& operator=(
      const ScopedLeftClickToHandleSuggestionForTest&) = delete;
  ~ScopedLeftClickToHandleSuggestionForTest() {
    RuntimeEnabledFeatures::SetLeftClickToHandleSuggestionEnabled(saved_);
  }

 private:
  const bool saved_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_TESTING_RUNTIME_ENABLED_FEATURES_TEST_HELPERS_H_
