/*
 * Appends elements to a path in call order, without merging, checking or converting them, so
 * Elements() returns just what the callers passed in.
 */
#include "third_party/blink/renderer/platform/graphics/path.h"

namespace blink {

void Path::MoveTo(const gfx::PointF& point) {
  elements_.push_back({ElementType::kMoveTo, point});
}

void Path::AddLineTo(const gfx::PointF& point) {
  elements_.push_back({ElementType::kLineTo, point});
}

void Path::AddEllipse(const gfx::PointF& center,
                      float radius_x,
                      float radius_y,
                      float start_angle,
                      float end_angle) {
  // Both angles are stored as given; neither is normalised.
  elements_.push_back(
      {ElementType::kArc, center, radius_x, radius_y, start_angle, end_angle});
}

}  // namespace blink
