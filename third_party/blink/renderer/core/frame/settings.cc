/*
 * Stores a page's grammar settings; each setter returns early on an unchanged value, so the store
 * count rises only on a real change.
 */
#include "third_party/blink/renderer/core/frame/settings.h"

namespace blink {

// Both flags start off here; the marker action and store count get their zeros from the class
// definition.
Settings::Settings()
    : kestrel_grammar_assistant_enabled_(false),
      kestrel_grammar_show_indicator_(false) {}

Settings::~Settings() = default;

void Settings::SetKestrelGrammarAssistantEnabled(bool enabled) {
  if (kestrel_grammar_assistant_enabled_ == enabled)
    return;
  kestrel_grammar_assistant_enabled_ = enabled;
  ++store_count_;
}

void Settings::SetKestrelGrammarShowIndicator(bool show) {
  if (kestrel_grammar_show_indicator_ == show)
    return;
  kestrel_grammar_show_indicator_ = show;
  ++store_count_;
}

void Settings::SetKestrelGrammarMarkerAction(int32_t action) {
  if (kestrel_grammar_marker_action_ == action)
    return;
  kestrel_grammar_marker_action_ = action;
  ++store_count_;
}

}  // namespace blink
