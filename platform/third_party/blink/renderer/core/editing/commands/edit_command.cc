/*
 * Replaces a run of characters in an editable field. The text offsets are turned into DOM
 * positions first, then one text node's string is rewritten and the markers are adjusted. The
 * editor is told last, when the text and the markers already agree.
 */
#include "third_party/blink/renderer/core/editing/commands/edit_command.h"

#include <string>

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/editor.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"

namespace blink {

bool ApplyTextEdit(Element& root,
                   int start,
                   int end,
                   const String& text,
                   InputEvent::InputType type) {
  Document& document = root.GetDocument();
  LocalFrame* frame = document.GetFrame();
  if (!frame || start < 0 || end < start)
    return false;
  Position from = PositionAtTextOffset(root, start);
  Position to = PositionAtTextOffset(root, end);
  Text* node = ToTextOrNull(from.AnchorNode());
  int offset = from.OffsetInContainerNode();
  if (!node && start == end) {
    // In front of a line break or an image, or in an empty field: the
    // text goes into a new node there.
    node = document.CreateTextNode(String(u""));
    // With no node after the position this appends, which covers the empty field.
    from.AnchorNode()->InsertBefore(node, from.ComputeNodeAfterPosition());
    offset = 0;
    to = Position(node, 0);
  }
  if (!node || (to.AnchorNode() != node && end != start))
    return false;
  // In "hello", replacing [1, 3) with "u" gives offset 1 and to_offset 3, so the node becomes
  // "hulo" and the caret lands at 2.
  int to_offset = end == start ? offset : to.OffsetInContainerNode();
  std::u16string data(node->data().View());
  data.replace(offset, to_offset - offset, text.View());
  node->setData(String(data));
  // This works from the old range and the new length, so the node may already hold the new text.
  document.Markers().DidReplaceText(*node, offset, to_offset - offset,
                                    static_cast<unsigned>(text.length()));
  Position caret(node, offset + static_cast<int>(text.length()));
  frame->GetEditor().AppliedEditing(type, SelectionInDOMTree::Caret(caret));
  return true;
}

}  // namespace blink
