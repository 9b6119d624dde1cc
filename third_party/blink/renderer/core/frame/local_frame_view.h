#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_

#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class GraphicsContext;
class LocalFrame;

// The view of a local frame: the viewport onto its document and how far
// the document is scrolled in it. Document coordinates less the scroll
// offset are viewport coordinates. A child frame's viewport sits at its
// frame location in its parent's document.
//
// Its lifecycle update runs style and layout, pre-paint and paint; only
// the overlays paint here, into the view's paint controller.
class LocalFrameView final : public GarbageCollected<LocalFrameView> {
 public:
  explicit LocalFrameView(LocalFrame& frame);
  ~LocalFrameView() override;

  LocalFrame& GetFrame() const { return *frame_; }

  const gfx::Size& ViewportSize() const { return viewport_size_; }
  void SetViewportSize(const gfx::Size& size) { viewport_size_ = size; }
  const gfx::Vector2d& ScrollOffset() const { return scroll_offset_; }
  void SetScrollOffset(const gfx::Vector2d& offset) { scroll_offset_ = offset; }
  // The frame's place in its parent frame's document (the frame keeps it).
  const gfx::Vector2d& FrameLocation() const;

  // The part of the document the viewport shows, in document coordinates.
  gfx::Rect VisibleContentRect() const;
  gfx::Rect DocumentToViewport(const gfx::Rect& rect) const;
  gfx::Point ViewportToDocument(const gfx::Point& point) const;

  // Runs every lifecycle phase and commits what was painted.
  void UpdateAllLifecyclePhases();
  void RunStyleAndLayoutLifecyclePhases();
  void RunPrePaintLifecyclePhase();
  void PaintOverlays(GraphicsContext& context);
  PaintController& GetPaintController() { return paint_controller_; }
  int lifecycle_update_count() const { return lifecycle_update_count_; }

  // An overlay of this view changed and must be painted again.
  void SetVisualViewportOrOverlayNeedsRepaint() { ++overlay_repaint_count_; }
  int overlay_repaint_count() const { return overlay_repaint_count_; }

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  gfx::Size viewport_size_{800, 600};
  gfx::Vector2d scroll_offset_;
  PaintController paint_controller_;
  int lifecycle_update_count_ = 0;
  int overlay_repaint_count_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
