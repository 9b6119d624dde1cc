#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_SETTINGS_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_SETTINGS_H_

#include <cstdint>

namespace blink {

// What the engine's gesture setting kestrelGrammarMarkerAction means: the
// pointer gesture on a grammar marker that opens its suggestion menu. Any
// other stored value opens nothing.
enum class GrammarMarkerAction : int32_t {
  kNone = 0,
  kSingleClick = 1,
  kHover = 2,
  kRightButton = 3,
};

// A page's settings, one object per page, read by every frame of it. Each
// accessor pair follows the engine's generated pattern: the setter stores
// only a value that differs. The grammar settings have no change
// notification; readers look at the current value whenever they run.
class Settings {
 public:
  Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  ~Settings();

  bool GetKestrelGrammarAssistantEnabled() const {
    return kestrel_grammar_assistant_enabled_;
  }
  void SetKestrelGrammarAssistantEnabled(bool enabled);

  bool GetKestrelGrammarShowIndicator() const {
    return kestrel_grammar_show_indicator_;
  }
  void SetKestrelGrammarShowIndicator(bool show);

  int32_t GetKestrelGrammarMarkerAction() const {
    return kestrel_grammar_marker_action_;
  }
  void SetKestrelGrammarMarkerAction(int32_t action);

  // How many times a setter stored a new value.
  int store_count() const { return store_count_; }

 private:
  // One of the engine's packed flag bytes.
  bool kestrel_grammar_assistant_enabled_ : 1;
  bool kestrel_grammar_show_indicator_ : 1;
  int32_t kestrel_grammar_marker_action_ = 0;
  int store_count_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_SETTINGS_H_
