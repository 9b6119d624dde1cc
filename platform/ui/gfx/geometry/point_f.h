#ifndef UI_GFX_GEOMETRY_POINT_F_H_
#define UI_GFX_GEOMETRY_POINT_F_H_

#include <cmath>
#include <limits>
#include <ostream>

#include "ui/gfx/geometry/rect.h"

namespace gfx {

// An offset of floats.
class Vector2dF {
 public:
  constexpr Vector2dF() = default;
  constexpr Vector2dF(float x, float y) : x_(x), y_(y) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }

  friend bool operator==(const Vector2dF&, const Vector2dF&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
};

// A point of floats (an input event's position, a point of a drawing).
class PointF {
 public:
  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x_(x), y_(y) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }

  friend bool operator==(const PointF&, const PointF&) = default;
  friend PointF operator+(const PointF& p, const Vector2dF& v) {
    return PointF(p.x_ + v.x(), p.y_ + v.y());
  }
  friend std::ostream& operator<<(std::ostream& os, const PointF& p) {
    return os << p.x_ << "," << p.y_;
  }

 private:
  float x_ = 0;
  float y_ = 0;
};

inline PointF ScalePoint(const PointF& p, float scale) {
  return PointF(p.x() * scale, p.y() * scale);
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
  return {floor(p.x()), floor(p.y())};
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_POINT_F_H_
