#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_SIMPLE_FONT_DATA_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_SIMPLE_FONT_DATA_H_

namespace blink {

// A font's vertical metrics in pixels, rounded as the engine rounds them.
class FontMetrics {
 public:
  FontMetrics(float ascent, float descent)
      : ascent_(ascent), descent_(descent) {}

  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }

 private:
  float ascent_;
  float descent_;
};

// One font face at one size.
class SimpleFontData {
 public:
  explicit SimpleFontData(const FontMetrics& metrics) : metrics_(metrics) {}

  const FontMetrics& GetFontMetrics() const { return metrics_; }

 private:
  FontMetrics metrics_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_FONTS_SIMPLE_FONT_DATA_H_
