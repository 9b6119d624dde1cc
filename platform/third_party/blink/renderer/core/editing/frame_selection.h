#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_FRAME_SELECTION_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_FRAME_SELECTION_H_

#include "third_party/blink/renderer/core/editing/position.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class LocalFrame;

// A selection: where it was started (the anchor) and where it ends (the
// focus). A caret has both at one place; no selection has both null.
struct SelectionInDOMTree {
  DISALLOW_NEW();

 public:
  Position anchor;
  Position focus;

  static SelectionInDOMTree Caret(const Position& position) {
    return {position, position};
  }
  bool IsNone() const { return anchor.IsNull(); }
  // The earlier of the two ends.
  Position Start() const;
  void Trace(Visitor* visitor) const {
    visitor->Trace(anchor);
    visitor->Trace(focus);
  }
};

// A frame's selection. Setting it tells the frame's editor at once, as
// the engine does.
class FrameSelection final : public GarbageCollected<FrameSelection> {
 public:
  explicit FrameSelection(LocalFrame& frame);
  ~FrameSelection() override;

  // False once the frame is detached.
  bool IsAvailable() const;
  const SelectionInDOMTree& GetSelectionInDOMTree() const { return selection_; }
  Position Anchor() const { return selection_.anchor; }
  Position Start() const { return selection_.Start(); }

  void SetSelection(const SelectionInDOMTree& selection);
  // The same at the end of an edit command (ends the typing run).
  void SetSelectionAndEndTyping(const SelectionInDOMTree& selection);
  void Clear() { SetSelection(SelectionInDOMTree()); }
  // Scrolls the frame's view so that the caret at the selection's focus is
  // in view, centring it when it is not; nothing when it is already.
  void RevealSelection();

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  SelectionInDOMTree selection_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_FRAME_SELECTION_H_
