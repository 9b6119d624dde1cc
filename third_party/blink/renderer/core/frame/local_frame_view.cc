#include "third_party/blink/renderer/core/frame/local_frame_view.h"

#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

LocalFrameView::LocalFrameView(LocalFrame& frame) : frame_(&frame) {}

LocalFrameView::~LocalFrameView() = default;

gfx::Rect LocalFrameView::VisibleContentRect() const {
  return gfx::Rect(scroll_offset_.x, scroll_offset_.y, viewport_size_.width(),
                   viewport_size_.height());
}

gfx::Rect LocalFrameView::DocumentToViewport(const gfx::Rect& rect) const {
  gfx::Rect result = rect;
  result.Offset({-scroll_offset_.x, -scroll_offset_.y});
  return result;
}

gfx::Point LocalFrameView::ViewportToDocument(const gfx::Point& point) const {
  return {point.x + scroll_offset_.x, point.y + scroll_offset_.y};
}

void LocalFrameView::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
}

}  // namespace blink
