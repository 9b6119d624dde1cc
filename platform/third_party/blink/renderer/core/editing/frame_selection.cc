/*
 * Stores a frame's selection, passes word of a change to the editor, and scrolls to the caret when
 * asked.
 */
#include "third_party/blink/renderer/core/editing/frame_selection.h"

#include <algorithm>

#include "third_party/blink/renderer/core/editing/editor.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/layout/text_grid.h"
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
  // Stored before the editor is told, so that it can read the new selection; on a detached frame
  // the value is kept without notice.
  selection_ = selection;
  if (IsAvailable())
    frame_->GetEditor().RespondToChangedSelection();
}

void FrameSelection::SetSelectionAndEndTyping(
    const SelectionInDOMTree& selection) {
  SetSelection(selection);
}

void FrameSelection::RevealSelection() {
  if (!IsAvailable() || !frame_->View())
    return;
  const gfx::Rect caret = ComputeCaretRect(selection_.focus);
  if (caret.IsEmpty())
    return;
  LocalFrameView& view = *frame_->View();
  const gfx::Rect visible = view.VisibleContentRect();
  // The right and bottom edges lie just outside the rectangle, hence the minus one.
  if (visible.Contains(caret.origin()) &&
      visible.Contains({caret.right() - 1, caret.bottom() - 1})) {
    return;
  }
  // A caret at y 1000, 20 high, in a view 600 high scrolls to 1000 + 10 - 300 = 710; near the top
  // or left the result stops at 0.
  view.SetScrollOffset(
      {std::max(0, caret.x() - visible.width() / 2),
       std::max(0, caret.y() + caret.height() / 2 - visible.height() / 2)});
}

void FrameSelection::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(selection_);
}

}  // namespace blink
