/*
 * Finds what lies under a point in two steps, first the box and then the text position inside it.
 * A result keeps the point, so PositionForHitTestResult can later work the text position out again
 * from the inner node's box.
 */
#include "third_party/blink/renderer/core/layout/hit_test_result.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/layout/text_grid.h"

namespace blink {

Element* HitTestResult::InnerElement() const {
  Node* node = inner_node_.Get();
  if (!node)
    return nullptr;
  if (Element* element = ToElementOrNull(node))
    return element;
  return node->parentElement();
}

bool HasLayoutObject(const Node& node) {
  return node.IsConnected() && LayoutBoxElement(node);
}

HitTestResult HitTestDocument(const Document& document,
                              const gfx::Point& point) {
  Element* hit = nullptr;
  // Each match overwrites the last, so a child's box wins over its parent's where they overlap.
  for (Node* node = document.firstChild(); node;
       node = node->NextInTreeOrder()) {
    Element* element = ToElementOrNull(node);
    if (element && element->HasBox() && element->BoxRect().Contains(point))
      hit = element;
  }
  if (!hit)
    return HitTestResult();
  Node* inner = hit;
  const Position position = PositionForPoint(*hit, point);
  // The anchor replaces the element only when its nearest box is the one hit; text belonging to a
  // nested box is not taken.
  if (Node* anchor = position.AnchorNode();
      anchor && (anchor == hit || anchor->IsDescendantOf(hit)) &&
      LayoutBoxElement(*anchor) == hit) {
    inner = anchor;
  }
  return HitTestResult(inner, point);
}

Position PositionForHitTestResult(const HitTestResult& result) {
  Node* inner = result.InnerNode();
  if (!inner || !HasLayoutObject(*inner))
    return Position();
  return PositionForPoint(*LayoutBoxElement(*inner),
                          result.PointInInnerNodeFrame());
}

}  // namespace blink
