#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class LocalFrame;

// The view of a local frame: the viewport onto its document and how far
// the document is scrolled in it. Document coordinates less the scroll
// offset are viewport coordinates.
class LocalFrameView final : public GarbageCollected<LocalFrameView> {
 public:
  explicit LocalFrameView(LocalFrame& frame);
  ~LocalFrameView() override;

  LocalFrame& GetFrame() const { return *frame_; }

  const gfx::Size& ViewportSize() const { return viewport_size_; }
  void SetViewportSize(const gfx::Size& size) { viewport_size_ = size; }
  const gfx::Vector2d& ScrollOffset() const { return scroll_offset_; }
  void SetScrollOffset(const gfx::Vector2d& offset) { scroll_offset_ = offset; }

  // The part of the document the viewport shows, in document coordinates.
  gfx::Rect VisibleContentRect() const;
  gfx::Rect DocumentToViewport(const gfx::Rect& rect) const;
  gfx::Point ViewportToDocument(const gfx::Point& point) const;

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  gfx::Size viewport_size_{800, 600};
  gfx::Vector2d scroll_offset_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
