#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_POSITION_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_POSITION_H_

#include <ostream>

#include "third_party/blink/renderer/core/dom/node.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

class Document;

// A place in a tree: in a text node, an offset among its characters; in
// any other node, an offset among its children. The tree and the flat tree
// coincide here, so this one type serves both.
class Position {
  DISALLOW_NEW();

 public:
  Position() = default;
  Position(const Node* anchor, int offset);

  static Position FirstPositionInNode(const Node& node);
  static Position LastPositionInNode(const Node& node);
  static Position BeforeNode(const Node& node);
  static Position AfterNode(const Node& node);

  bool IsNull() const { return !anchor_; }
  Node* AnchorNode() const { return anchor_.Get(); }
  int OffsetInContainerNode() const { return offset_; }
  // The node the position is in front of, or null (in a text node, or at
  // the end of a container).
  Node* ComputeNodeAfterPosition() const;
  // Whether the position still points into `document`: its node is there
  // and its offset lies within the node. A null position is valid.
  bool IsValidFor(const Document& document) const;

  friend bool operator==(const Position& a, const Position& b) {
    return a.anchor_.Get() == b.anchor_.Get() && a.offset_ == b.offset_;
  }
  friend std::ostream& operator<<(std::ostream& os, const Position& p);

  void Trace(Visitor* visitor) const { visitor->Trace(anchor_); }

 private:
  Member<Node> anchor_;
  int offset_ = 0;
};

// -1, 0 or 1 as `a` is before, at or after `b` in tree order. Both must be
// in one tree. A place before a text node sorts before the first place in
// it.
int ComparePositions(const Position& a, const Position& b);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_POSITION_H_
