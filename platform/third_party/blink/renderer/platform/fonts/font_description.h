#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_DESCRIPTION_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_DESCRIPTION_H_

#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

inline constexpr float kNormalWeightValue = 400;
inline constexpr float kBoldWeightValue = 700;

// What a font is asked to be: its family, computed size in pixels and
// weight. The default description is the engine's default font.
class FontDescription {
 public:
  FontDescription() = default;

  const String& Family() const { return family_; }
  void SetFamily(const String& family) { family_ = family; }
  float ComputedSize() const { return computed_size_; }
  void SetComputedSize(float size) { computed_size_ = size; }
  float Weight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }

 private:
  String family_ = String(u"");
  float computed_size_ = 16;
  float weight_ = kNormalWeightValue;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_FONT_DESCRIPTION_H_
