/*
 * Holds a colour as four bytes that can be built at compile time and compared channel by channel.
 * Both factories go through one private constructor, which narrows the int channels.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_COLOR_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_COLOR_H_

#include <cstdint>

namespace blink {

// An sRGB colour with alpha, 8 bits a channel.
class Color {
 public:
  // All channels start at zero, so a default colour equals kTransparent and is not opaque black.
  constexpr Color() = default;
  static constexpr Color FromRGB(int red, int green, int blue) {
    return Color(red, green, blue, 255);
  }
  static constexpr Color FromRGBA(int red, int green, int blue, int alpha) {
    return Color(red, green, blue, alpha);
  }

  constexpr int Red() const { return red_; }
  constexpr int Green() const { return green_; }
  constexpr int Blue() const { return blue_; }
  constexpr int Alpha() const { return alpha_; }

  friend bool operator==(const Color&, const Color&) = default;

  static const Color kWhite;
  static const Color kTransparent;

 private:
  // Each cast keeps only the low eight bits, so 256 would become 0. Callers pass 0 to 255;
  // ParseColor checks that range before it calls FromRGBA.
  constexpr Color(int red, int green, int blue, int alpha)
      : red_(static_cast<uint8_t>(red)),
        green_(static_cast<uint8_t>(green)),
        blue_(static_cast<uint8_t>(blue)),
        alpha_(static_cast<uint8_t>(alpha)) {}

  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  uint8_t alpha_ = 0;
};

// Defined after the class because Color is still incomplete inside its own body, where a constexpr
// member of that type could not be initialised.
inline constexpr Color Color::kWhite = Color::FromRGB(255, 255, 255);
inline constexpr Color Color::kTransparent = Color::FromRGBA(0, 0, 0, 0);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_COLOR_H_
