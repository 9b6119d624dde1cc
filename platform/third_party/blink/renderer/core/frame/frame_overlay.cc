/*
 * Ties a delegate's drawing to a local frame and asks for repaints as the overlay comes and goes.
 * Pre-paint invalidates the cached drawing, then Paint lets the delegate draw at the size of the
 * frame's view. After Destroy the object may still be called, but it paints nothing.
 */
#include "third_party/blink/renderer/core/frame/frame_overlay.h"

#include <utility>

#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

namespace {

void MarkLocalRootForOverlayRepaint(LocalFrame* frame) {
  if (!frame)
    return;
  // The repaint is requested on the local root's view, even for an overlay on a nested frame.
  if (LocalFrameView* view = frame->LocalFrameRoot().View())
    view->SetVisualViewportOrOverlayNeedsRepaint();
}

}  // namespace

FrameOverlay::FrameOverlay(LocalFrame* frame,
                           std::unique_ptr<Delegate> delegate)
    : frame_(frame), delegate_(std::move(delegate)) {
  MarkLocalRootForOverlayRepaint(frame_.Get());
}

FrameOverlay::~FrameOverlay() = default;

void FrameOverlay::Destroy() {
  // Has to come before frame_ is cleared, because a null frame marks nothing.
  MarkLocalRootForOverlayRepaint(frame_.Get());
  delegate_.reset();
  frame_ = nullptr;
}

void FrameOverlay::UpdatePrePaint() {
  Invalidate(PaintInvalidationReason::kOverlay);
  if (delegate_)
    delegate_->Invalidate();
}

void FrameOverlay::Paint(GraphicsContext& context) const {
  LocalFrame* frame = frame_.Get();
  if (!delegate_ || !frame || !frame->View())
    return;
  delegate_->PaintFrameOverlay(*this, context, frame->View()->ViewportSize());
}

void FrameOverlay::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
}

}  // namespace blink
