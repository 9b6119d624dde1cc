#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PATH_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PATH_H_

#include <vector>

#include "ui/gfx/geometry/point_f.h"

namespace blink {

// A path as the list of its elements: moves, straight lines and
// elliptical arcs. Angles are in radians, clockwise on screen (y grows
// downwards), from start to end.
class Path {
 public:
  enum class ElementType { kMoveTo, kLineTo, kArc };
  struct Element {
    ElementType type;
    // The end point of a move or line; the centre of an arc.
    gfx::PointF point;
    float radius_x = 0;
    float radius_y = 0;
    float start_angle = 0;
    float end_angle = 0;
  };

  void MoveTo(const gfx::PointF& point);
  void AddLineTo(const gfx::PointF& point);
  void AddEllipse(const gfx::PointF& center,
                  float radius_x,
                  float radius_y,
                  float start_angle,
                  float end_angle);

  const std::vector<Element>& Elements() const { return elements_; }
  bool IsEmpty() const { return elements_.empty(); }

 private:
  std::vector<Element> elements_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PATH_H_
