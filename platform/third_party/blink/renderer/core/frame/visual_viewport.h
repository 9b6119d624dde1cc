#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_VISUAL_VIEWPORT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_VISUAL_VIEWPORT_H_

namespace blink {

// The part of the root frame the user sees after a pinch zoom: where its
// top left corner lies in the root frame and how far it is scaled up.
// Root-frame points less the location, times the scale, are viewport
// points.
class VisualViewport final {
 public:
  VisualViewport() = default;
  VisualViewport(const VisualViewport&) = delete;
  VisualViewport& operator=(const VisualViewport&) = delete;

  float Scale() const { return scale_; }
  // Scales of 0 or below are refused.
  void SetScale(float scale) {
    if (scale > 0)
      scale_ = scale;
  }
  float LocationX() const { return x_; }
  float LocationY() const { return y_; }
  void SetLocation(float x, float y) {
    x_ = x;
    y_ = y;
  }

  // Converts a root-frame point in place.
  void RootFrameToViewport(float* x, float* y) const {
    *x = (*x - x_) * scale_;
    *y = (*y - y_) * scale_;
  }

 private:
  float scale_ = 1.0f;
  float x_ = 0;
  float y_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_VISUAL_VIEWPORT_H_
