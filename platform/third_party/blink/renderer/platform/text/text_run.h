#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_RUN_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_RUN_H_

#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

// A run of text to measure or draw in one font.
class TextRun {
 public:
  explicit TextRun(const String& text) : text_(text) {}

  const String& Text() const { return text_; }
  unsigned length() const { return text_.length(); }

 private:
  String text_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_RUN_H_
