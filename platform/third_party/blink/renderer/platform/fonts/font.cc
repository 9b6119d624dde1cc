/*
 * Measures text and derives line metrics from fixed font-unit numbers, scaling both by the
 * computed size over the em.
 */
#include "third_party/blink/renderer/platform/fonts/font.h"

#include <cmath>

#include "third_party/blink/renderer/platform/fonts/font_selector.h"
#include "third_party/blink/renderer/platform/text/text_run.h"

namespace blink {

namespace {

constexpr float kUnitsPerEm = 2048;
constexpr float kAscender = 1901;
constexpr float kDescender = 483;
constexpr float kDigitAdvance = 1425;
constexpr float kPlusAdvance = 1716;
constexpr float kSpaceAdvance = 713;

float AdvanceOf(char16_t c) {
  if (c == u'+')
    return kPlusAdvance;
  if (c == u' ')
    return kSpaceAdvance;
  return kDigitAdvance;
}

}  // namespace

Font::Font() = default;

Font::Font(const FontDescription& description, FontSelector* font_selector)
    : description_(description), font_selector_(font_selector) {}

float Font::Width(const TextRun& run) const {
  float units = 0;
  for (char16_t c : run.Text().View())
    units += AdvanceOf(c);
  // Scaling happens once, after the sum, and the width stays unrounded: "+1" at size 16 gives
  // (1716 + 1425) * 16 / 2048, about 24.54.
  return units * description_.ComputedSize() / kUnitsPerEm;
}

const SimpleFontData* Font::PrimaryFont() const {
  // Computed on the first call and then kept, as no method here changes description_. At size 16
  // the ascent 14.85 rounds to 15 and the descent 3.77 to 4. The returned pointer aims into this
  // Font and must not outlive it.
  if (!primary_font_) {
    float size = description_.ComputedSize();
    primary_font_.emplace(
        FontMetrics(std::round(size * kAscender / kUnitsPerEm),
                    std::round(size * kDescender / kUnitsPerEm)));
  }
  return &*primary_font_;
}

bool Font::ShouldSkipDrawing() const {
  return font_selector_ && font_selector_->IsWebFontLoading();
}

}  // namespace blink
