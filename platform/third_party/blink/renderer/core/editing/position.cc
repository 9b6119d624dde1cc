/*
 * Builds tree positions, checks them against a document and puts them in order. A position is an
 * anchor node plus an offset, and the upper limit for that offset depends on whether the anchor is
 * a text node. The offset is asserted only on construction, so code that keeps a position across
 * tree changes has to check it again. Comparison turns both positions into index paths from the
 * root and needs non-null anchors.
 */
#include "third_party/blink/renderer/core/editing/position.h"

#include <algorithm>
#include <vector>

#include "base/check.h"
#include "third_party/blink/renderer/core/dom/text.h"

namespace blink {

namespace {

int MaxOffset(const Node& node) {
  if (const Text* text = ToTextOrNull(const_cast<Node*>(&node)))
    return static_cast<int>(text->length());
  return static_cast<int>(node.CountChildren());
}

// The child indices from the root down to the position, then its offset.
std::vector<int> PathOf(const Position& position) {
  // Built from the leaf upwards and then reversed. Offset 3 in a text node that is child 2 of the
  // root is pushed as 3, 2 and returned as {2, 3}. The root has no index and adds nothing.
  std::vector<int> path;
  path.push_back(position.OffsetInContainerNode());
  for (const Node* node = position.AnchorNode(); node->parentNode();
       node = node->parentNode()) {
    path.push_back(static_cast<int>(node->NodeIndex()));
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

Position::Position(const Node* anchor, int offset)
    : anchor_(const_cast<Node*>(anchor)), offset_(offset) {
  DCHECK(!anchor || (offset >= 0 && offset <= MaxOffset(*anchor)));
}

bool Position::IsValidFor(const Document& document) const {
  if (IsNull())
    return true;
  // The offset is tested again because the node may have lost characters or children since
  // construction.
  return &anchor_->GetDocument() == &document && anchor_->IsConnected() &&
         offset_ >= 0 && offset_ <= MaxOffset(*anchor_);
}

// static
Position Position::FirstPositionInNode(const Node& node) {
  return Position(&node, 0);
}

// static
Position Position::LastPositionInNode(const Node& node) {
  return Position(&node, MaxOffset(node));
}

// static
Position Position::BeforeNode(const Node& node) {
  DCHECK(node.parentNode());
  return Position(node.parentNode(), static_cast<int>(node.NodeIndex()));
}

// static
Position Position::AfterNode(const Node& node) {
  DCHECK(node.parentNode());
  return Position(node.parentNode(), static_cast<int>(node.NodeIndex()) + 1);
}

Node* Position::ComputeNodeAfterPosition() const {
  if (!anchor_ || anchor_->IsTextNode())
    return nullptr;
  return anchor_->ChildAt(static_cast<unsigned>(offset_));
}

std::ostream& operator<<(std::ostream& os, const Position& p) {
  if (p.IsNull())
    return os << "null";
  return os << "node@" << p.AnchorNode() << "[" << p.OffsetInContainerNode()
            << "]";
}

int ComparePositions(const Position& a, const Position& b) {
  std::vector<int> pa = PathOf(a);
  std::vector<int> pb = PathOf(b);
  if (pa == pb)
    return 0;
  // A path that is a prefix of the other sorts first: {2}, in front of child 2, comes before {2,
  // 0}, the first place inside that child, and {3}, behind it, comes after both.
  return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(),
                                      pb.end())
             ? -1
             : 1;
}

}  // namespace blink
