#ifndef UI_GFX_GEOMETRY_POINT_F_H_
#define UI_GFX_GEOMETRY_POINT_F_H_

#include <ostream>

namespace gfx {

// A point of floats.
class PointF {
 public:
  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x_(x), y_(y) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }

  friend bool operator==(const PointF&, const PointF&) = default;
  friend std::ostream& operator<<(std::ostream& os, const PointF& p) {
    return os << p.x_ << "," << p.y_;
  }

 private:
  float x_ = 0;
  float y_ = 0;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_POINT_F_H_
