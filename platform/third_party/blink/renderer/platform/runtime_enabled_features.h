#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_RUNTIME_ENABLED_FEATURES_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_RUNTIME_ENABLED_FEATURES_H_

namespace blink {

// The engine's process-wide feature switches that the product reads; all
// off unless set.
class RuntimeEnabledFeatures {
 public:
  RuntimeEnabledFeatures() = delete;

  // A left click on a suggestion marker asks for its menu.
  static bool LeftClickToHandleSuggestionEnabled();
  static void SetLeftClickToHandleSuggestionEnabled(bool enabled);
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_RUNTIME_ENABLED_FEATURES_H_
