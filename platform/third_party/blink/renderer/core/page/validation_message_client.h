#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_VALIDATION_MESSAGE_CLIENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_VALIDATION_MESSAGE_CLIENT_H_

namespace blink {

class GraphicsContext;

// The page's form validation bubble, as an overlay of the main frame's
// view. No bubble is ever shown here; the view's lifecycle and paint
// still go through its three steps so that what follows them has its
// place.
class ValidationMessageClient {
 public:
  void LayoutOverlay() { ++layout_count_; }
  void UpdatePrePaint() { ++pre_paint_count_; }
  void PaintOverlay(GraphicsContext& context) { ++paint_count_; }

  int layout_count() const { return layout_count_; }
  int pre_paint_count() const { return pre_paint_count_; }
  int paint_count() const { return paint_count_; }

 private:
  int layout_count_ = 0;
  int pre_paint_count_ = 0;
  int paint_count_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_VALIDATION_MESSAGE_CLIENT_H_
