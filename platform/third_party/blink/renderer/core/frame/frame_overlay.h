#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_OVERLAY_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_OVERLAY_H_

#include <memory>
#include <string>

#include "base/time/time.h"
#include "third_party/blink/renderer/platform/graphics/paint/display_item.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "ui/gfx/geometry/size.h"

namespace blink {

class GraphicsContext;
class LocalFrame;

// Something drawn over the whole of a local frame, above its content, by
// a delegate the overlay owns. It is one display item client: the paint
// controller keeps its drawing until it is invalidated.
class FrameOverlay final : public GarbageCollected<FrameOverlay>,
                           public DisplayItemClient {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Draws the overlay; `view_size` is the size of the frame's view.
    virtual void PaintFrameOverlay(const FrameOverlay& overlay,
                                   GraphicsContext& context,
                                   const gfx::Size& view_size) const = 0;
    // The overlay was invalidated before a paint.
    virtual void Invalidate() {}
    virtual void ServiceScriptedAnimations(base::TimeTicks monotonic_time) {}
  };

  // Marks the local root's view for an overlay repaint.
  FrameOverlay(LocalFrame* frame, std::unique_ptr<Delegate> delegate);
  ~FrameOverlay() override;

  // Takes the overlay off its frame: marks the local root's view for an
  // overlay repaint and deletes the delegate.
  void Destroy();

  // Before a paint: invalidates the drawing and tells the delegate.
  void UpdatePrePaint();
  void Paint(GraphicsContext& context) const;

  LocalFrame* Frame() const { return frame_.Get(); }
  Delegate* GetDelegate() const { return delegate_.get(); }
  std::string DebugName() const override { return "FrameOverlay"; }

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  std::unique_ptr<Delegate> delegate_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_OVERLAY_H_
