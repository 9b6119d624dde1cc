#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_SELECTOR_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_SELECTOR_H_

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"

namespace blink {

// A document's web fonts, as far as drawing cares: whether a web font the
// text needs is still loading, in which case text must not be drawn yet.
class FontSelector final : public GarbageCollected<FontSelector> {
 public:
  bool IsWebFontLoading() const { return web_font_loading_; }
  void SetWebFontLoading(bool loading) { web_font_loading_ = loading; }

 private:
  bool web_font_loading_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_SELECTOR_H_
