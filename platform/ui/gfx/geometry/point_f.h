#ifndef UI_GFX_GEOMETRY_POINT_F_H_
#define UI_GFX_GEOMETRY_POINT_F_H_

#include <cmath>
#include <limits>

#include "ui/gfx/geometry/rect.h"

namespace gfx {

struct Vector2dF {
  constexpr Vector2dF() = default;
  constexpr Vector2dF(float x, float y) : x(x), y(y) {}
  float x = 0;
  float y = 0;
  friend bool operator==(const Vector2dF&, const Vector2dF&) = default;
};

// A point with float coordinates (an input event's position).
struct PointF {
  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x(x), y(y) {}
  float x = 0;
  float y = 0;
  friend bool operator==(const PointF&, const PointF&) = default;
  friend PointF operator+(const PointF& p, const Vector2dF& v) {
    return {p.x + v.x, p.y + v.y};
  }
};

inline PointF ScalePoint(const PointF& p, float scale) {
  return {p.x * scale, p.y * scale};
}

// The integer point at or below `p` on both axes; values beyond an int's
// range are clamped to it, and NaN is 0.
inline Point ToFlooredPoint(const PointF& p) {
  auto floor = [](float v) {
    constexpr float kLimit = 2147483648.0f;  // 2^31
    if (std::isnan(v))
      return 0;
    if (v <= -kLimit)
      return std::numeric_limits<int>::min();
    if (v >= kLimit)
      return std::numeric_limits<int>::max();
    return static_cast<int>(std::floor(v));
  };
  return {floor(p.x), floor(p.y)};
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_POINT_F_H_
