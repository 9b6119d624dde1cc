#ifndef THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_SETTINGS_H_
#define THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_SETTINGS_H_

#include <cstdint>

namespace blink {

// The embedder's view of a page's settings. Each setter writes the page
// setting only when the value differs.
class WebSettings {
 public:
  virtual void SetKestrelGrammarAssistantEnabled(bool enabled) = 0;
  virtual void SetKestrelGrammarMarkerAction(int32_t action) = 0;
  virtual void SetKestrelGrammarShowIndicator(bool show) = 0;

 protected:
  virtual ~WebSettings() = default;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_SETTINGS_H_
