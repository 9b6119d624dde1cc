/*
 * Integer points, offsets and rectangles, with the operations that move, clip and merge
 * rectangles. A rectangle is stored as origin and size; its right and bottom edges are computed
 * from these and lie just outside it.
 */
#ifndef UI_GFX_GEOMETRY_RECT_H_
#define UI_GFX_GEOMETRY_RECT_H_

#include <algorithm>
#include <ostream>

#include "ui/gfx/geometry/size.h"

namespace gfx {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Vector2d {
  int x = 0;
  int y = 0;
  friend bool operator==(const Vector2d&, const Vector2d&) = default;
};

// An integer rectangle; an empty one has no width or no height.
class Rect {
 public:
  constexpr Rect() = default;
  // A negative size becomes 0, so width and height never go below zero.
  constexpr Rect(int x, int y, int width, int height)
      : x_(x),
        y_(y),
        width_(std::max(width, 0)),
        height_(std::max(height, 0)) {}

  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int right() const { return x_ + width_; }
  int bottom() const { return y_ + height_; }
  Point origin() const { return {x_, y_}; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }

  // Rect(10, 10, 5, 5) holds (14, 14) but not (15, 15).
  bool Contains(Point p) const {
    return p.x >= x_ && p.x < right() && p.y >= y_ && p.y < bottom();
  }
  void Offset(Vector2d d) {
    x_ += d.x;
    y_ += d.y;
  }
  void Intersect(const Rect& other) {
    int l = std::max(x_, other.x_);
    int t = std::max(y_, other.y_);
    int r = std::min(right(), other.right());
    int b = std::min(bottom(), other.bottom());
    // Rectangles that only touch share no area; the result is then the default Rect at 0,0, not an
    // empty one at the shared edge.
    if (r <= l || b <= t) {
      *this = Rect();
      return;
    }
    *this = Rect(l, t, r - l, b - t);
  }
  void Union(const Rect& other) {
    // An empty rectangle adds nothing, wherever it lies; otherwise its origin would stretch the
    // result.
    if (other.IsEmpty())
      return;
    if (IsEmpty()) {
      *this = other;
      return;
    }
    int l = std::min(x_, other.x_);
    int t = std::min(y_, other.y_);
    int r = std::max(right(), other.right());
    int b = std::max(bottom(), other.bottom());
    *this = Rect(l, t, r - l, b - t);
  }

  // Compares origins too, so two empty rectangles at different places differ.
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.x_ << "," << r.y_ << " " << r.width_ << "x" << r.height_;
  }

 private:
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
};

inline Rect IntersectRects(Rect a, const Rect& b) {
  a.Intersect(b);
  return a;
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RECT_H_
