#include "third_party/blink/renderer/platform/runtime_enabled_features.h"

namespace blink {

namespace {
// Read and written on the main thread only, as the engine's are.
bool g_left_click_to_handle_suggestion = false;
}  // namespace

bool RuntimeEnabledFeatures::LeftClickToHandleSuggestionEnabled() {
  return g_left_click_to_handle_suggestion;
}

void RuntimeEnabledFeatures::SetLeftClickToHandleSuggestionEnabled(
    bool enabled) {
  g_left_click_to_handle_suggestion = enabled;
}

}  // namespace blink
