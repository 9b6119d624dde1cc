#include "third_party/blink/renderer/core/editing/frame_selection.h"

#include "third_party/blink/renderer/core/editing/editor.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Position SelectionInDOMTree::Start() const {
  if (anchor.IsNull() || focus.IsNull())
    return anchor;
  return ComparePositions(anchor, focus) <= 0 ? anchor : focus;
}

FrameSelection::FrameSelection(LocalFrame& frame) : frame_(&frame) {}
FrameSelection::~FrameSelection() = default;

bool FrameSelection::IsAvailable() const {
  return frame_ && !frame_->IsDetached();
}

void FrameSelection::SetSelection(const SelectionInDOMTree& selection) {
  selection_ = selection;
  if (IsAvailable())
    frame_->GetEditor().RespondToChangedSelection();
}

void FrameSelection::SetSelectionAndEndTyping(
    const SelectionInDOMTree& selection) {
  SetSelection(selection);
}

void FrameSelection::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(selection_);
}

}  // namespace blink
