/*
 * Pairs a font description with a font selector and turns the two into a Font on request. The
 * description is a copy owned by the style, while the selector is a garbage-collected object that
 * the style keeps alive by tracing it.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_STYLE_COMPUTED_STYLE_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_STYLE_COMPUTED_STYLE_H_

#include "third_party/blink/renderer/platform/fonts/font.h"
#include "third_party/blink/renderer/platform/fonts/font_description.h"
#include "third_party/blink/renderer/platform/fonts/font_selector.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

// An element's computed style, as far as text drawing reads it: its font
// description and the document's font selector.
class ComputedStyle final : public GarbageCollected<ComputedStyle> {
 public:
  ComputedStyle(const FontDescription& description, FontSelector* selector)
      : font_description_(description), font_selector_(selector) {}

  const FontDescription& GetFontDescription() const {
    return font_description_;
  }
  // Builds a new Font on every call from the stored pair; nothing is cached here.
  Font GetFont() const { return Font(font_description_, font_selector_.Get()); }

  void Trace(Visitor* visitor) const override {
    // The selector is the one heap reference; the description is a plain value member.
    visitor->Trace(font_selector_);
  }

 private:
  FontDescription font_description_;
  Member<FontSelector> font_selector_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_STYLE_COMPUTED_STYLE_H_
