/*
 * Finds the editable region around a node or position by walking up the parents for as long as the
 * elements are editable.
 */
#include "third_party/blink/renderer/core/editing/editing_utilities.h"

#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/position.h"

namespace blink {

Element* RootEditableElement(const Node& node) {
  if (!node.IsEditable())
    return nullptr;
  Element* root = nullptr;
  for (Node* ancestor = const_cast<Node*>(&node); ancestor;
       ancestor = ancestor->parentNode()) {
    Element* element = ToElementOrNull(ancestor);
    // A text node at the start, or the document at the top, is passed over without ending the
    // walk.
    if (!element)
      continue;
    if (!element->IsEditable())
      break;
    root = element;
  }
  return root;
}

Element* RootEditableElementOf(const Position& position) {
  return position.IsNull() ? nullptr
                           : RootEditableElement(*position.AnchorNode());
}

bool IsEditablePosition(const Position& position) {
  return !position.IsNull() && position.AnchorNode()->IsEditable();
}

}  // namespace blink
