#ifndef UI_GFX_GEOMETRY_RECT_F_H_
#define UI_GFX_GEOMETRY_RECT_F_H_

#include <ostream>

#include "ui/gfx/geometry/point_f.h"

namespace gfx {

// A rectangle of floats. Two rectangles are equal when all four values
// compare equal, so one holding a NaN equals nothing.
class RectF {
 public:
  constexpr RectF() = default;
  constexpr RectF(float x, float y, float width, float height)
      : x_(x), y_(y), width_(width), height_(height) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  constexpr float width() const { return width_; }
  constexpr float height() const { return height_; }
  constexpr float right() const { return x_ + width_; }
  constexpr float bottom() const { return y_ + height_; }
  constexpr PointF CenterPoint() const {
    return PointF(x_ + width_ / 2, y_ + height_ / 2);
  }
  constexpr bool IsEmpty() const { return !(width_ > 0) || !(height_ > 0); }

  friend bool operator==(const RectF&, const RectF&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RectF& r) {
    return os << r.x_ << "," << r.y_ << " " << r.width_ << "x" << r.height_;
  }

 private:
  float x_ = 0;
  float y_ = 0;
  float width_ = 0;
  float height_ = 0;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RECT_F_H_
