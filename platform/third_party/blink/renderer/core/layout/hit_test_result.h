#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_HIT_TEST_RESULT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_HIT_TEST_RESULT_H_

#include "third_party/blink/renderer/core/editing/position.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class Document;
class Element;
class Node;

// What lies under a point of a frame: the innermost node there and the
// point itself, in that frame's document coordinates.
class HitTestResult {
  DISALLOW_NEW();

 public:
  HitTestResult() = default;
  HitTestResult(Node* inner_node, const gfx::Point& point)
      : inner_node_(inner_node), point_(point) {}

  Node* InnerNode() const { return inner_node_.Get(); }
  // The inner node when it is an element, else its parent element.
  Element* InnerElement() const;
  const gfx::Point& PointInInnerNodeFrame() const { return point_; }

  void Trace(Visitor* visitor) const { visitor->Trace(inner_node_); }

 private:
  Member<Node> inner_node_;
  gfx::Point point_;
};

// Whether `node` is laid out (has a layout object): it is in its
// document and inside an element with a box.
bool HasLayoutObject(const Node& node);

// The hit test of `document` at `point` (document coordinates): the
// topmost box there (the last in tree order), and in it the node that
// holds the text position under the point; an empty result outside every
// box.
HitTestResult HitTestDocument(const Document& document,
                              const gfx::Point& point);

// The text position a hit lands on: the position under the point in the
// inner node's box; null when the inner node is missing or not laid out.
Position PositionForHitTestResult(const HitTestResult& result);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_HIT_TEST_RESULT_H_
