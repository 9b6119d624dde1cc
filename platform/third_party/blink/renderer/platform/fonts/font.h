#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_H_

#include <optional>

#include "third_party/blink/renderer/platform/fonts/font_description.h"
#include "third_party/blink/renderer/platform/fonts/simple_font_data.h"

namespace blink {

class FontSelector;
class TextRun;

// A font of a description. There is no shaping or fallback here: every
// font has the metrics of DejaVu Sans Bold at the computed size (units
// per em 2048, ascender 1901, descender 483; digits advance 1425, "+"
// 1716, a space 713, anything else 1425), so text measured here lands
// where a renderer with that face draws it.
class Font {
 public:
  Font();
  Font(const FontDescription& description, FontSelector* font_selector);

  const FontDescription& GetFontDescription() const { return description_; }
  FontSelector* GetFontSelector() const { return font_selector_; }

  // The advance of the whole run in pixels.
  float Width(const TextRun& run) const;
  const SimpleFontData* PrimaryFont() const;
  // True while a web font of the selector is loading: text drawn now would
  // flash in a fallback face.
  bool ShouldSkipDrawing() const;

 private:
  FontDescription description_;
  FontSelector* font_selector_ = nullptr;
  mutable std::optional<SimpleFontData> primary_font_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_H_
