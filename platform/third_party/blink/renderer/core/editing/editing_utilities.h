#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITING_UTILITIES_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITING_UTILITIES_H_

namespace blink {

class Element;
class Node;
class Position;

// The outermost editable element around `node` (the node itself
// included) whose parent is not editable; null when `node` is not
// editable. For a text control's value, its inner editor.
Element* RootEditableElement(const Node& node);
Element* RootEditableElementOf(const Position& position);

// Whether the user may edit at `position`.
bool IsEditablePosition(const Position& position);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITING_UTILITIES_H_
