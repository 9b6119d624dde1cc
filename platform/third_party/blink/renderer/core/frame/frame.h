#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_H_

#include "third_party/blink/public/common/frame/user_activation_state.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

class Page;

// A frame of a page's frame tree: local (its document lives in this
// process) or remote (another process shows it).
class Frame : public GarbageCollected<Frame> {
 public:
  ~Frame() override;

  virtual bool IsLocalFrame() const = 0;
  bool IsRemoteFrame() const { return !IsLocalFrame(); }

  // Null once the frame is detached.
  Page* GetPage() const { return page_.Get(); }
  Frame* Parent() const { return parent_.Get(); }
  bool IsMainFrame() const { return !parent_; }
  const HeapVector<Member<Frame>>& Children() const { return children_; }
  bool IsDetached() const { return detached_; }

  // Takes the frame and its children out of the page.
  virtual void Detach();

  // The user's activation: one in a frame activates its ancestors too,
  // and consuming it ends it in every frame of the page.
  bool HasTransientUserActivation() const {
    return user_activation_state_.IsActive();
  }
  void NotifyUserActivationInFrameTree();
  // Returns whether this frame had a transient activation.
  bool ConsumeTransientUserActivationInFrameTree();

  void Trace(Visitor* visitor) const override;

 protected:
  Frame(Page& page, Frame* parent);

 private:
  Member<Page> page_;
  Member<Frame> parent_;
  HeapVector<Member<Frame>> children_;
  bool detached_ = false;
  UserActivationState user_activation_state_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_FRAME_H_
