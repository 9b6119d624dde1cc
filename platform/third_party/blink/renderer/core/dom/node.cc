/*
 * Keeps the node tree as doubly linked sibling lists, with each parent pointing to its first and
 * last child. InsertBefore and RemoveChild do the relinking, and AppendChild and RemoveChildren go
 * through them. The walks follow these links in document order without recursion or a stack.
 */
#include "third_party/blink/renderer/core/dom/node.h"

#include "base/check.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Node::Node(Document* document, NodeType type)
    : type_(type), document_(document) {}

Node::~Node() = default;

Element* Node::parentElement() const {
  Node* parent = parent_.Get();
  // The parent may be the document, as for the html element; that yields null here although
  // parentNode() is set.
  return parent && parent->IsElementNode() ? static_cast<Element*>(parent)
                                           : nullptr;
}

void Node::AppendChild(Node* child) {
  InsertBefore(child, nullptr);
}

void Node::InsertBefore(Node* child, Node* reference) {
  // Inserting a node into itself or its own subtree would make a cycle, and the upward walks would
  // never end.
  DCHECK(child && child != this && !IsDescendantOf(child));
  DCHECK(!reference || reference->parent_.Get() == this);
  if (Node* old_parent = child->parent_.Get())
    old_parent->RemoveChild(child);
  child->parent_ = this;
  // Must be read after the removal above. Moving C before B in A, C, B: B's previous is C until C
  // is removed, then A; read earlier, C would be linked to itself.
  Node* previous = reference ? reference->previous_.Get() : last_child_.Get();
  child->previous_ = previous;
  child->next_ = reference;
  if (previous)
    previous->next_ = child;
  else
    first_child_ = child;
  if (reference)
    reference->previous_ = child;
  else
    last_child_ = child;
}

void Node::RemoveChild(Node* child) {
  DCHECK(child && child->parent_.Get() == this);
  Node* previous = child->previous_.Get();
  Node* next = child->next_.Get();
  if (previous)
    previous->next_ = next;
  else
    first_child_ = next;
  if (next)
    next->previous_ = previous;
  else
    last_child_ = previous;
  child->parent_ = nullptr;
  child->previous_ = nullptr;
  child->next_ = nullptr;
  // Runs once the links are cut, so the callbacks see the subtree already detached. It visits
  // `child` and its descendants, which stay linked to each other, and passes the old parent.
  for (Node* node = child; node; node = node->NextInTreeOrder(child))
    node->RemovedFrom(*this);
}

void Node::RemoveChildren() {
  while (Node* child = first_child_.Get())
    RemoveChild(child);
}

unsigned Node::CountChildren() const {
  unsigned count = 0;
  for (Node* child = firstChild(); child; child = child->nextSibling())
    ++count;
  return count;
}

unsigned Node::NodeIndex() const {
  unsigned index = 0;
  for (Node* sibling = previousSibling(); sibling;
       sibling = sibling->previousSibling()) {
    ++index;
  }
  return index;
}

Node* Node::ChildAt(unsigned index) const {
  Node* child = firstChild();
  // Index 0 takes no step and index 2 takes two; running past the last child ends with null.
  while (child && index--)
    child = child->nextSibling();
  return child;
}

bool Node::IsDescendantOf(const Node* other) const {
  // Starts at the parent, so a node does not count as its own descendant.
  for (Node* ancestor = parentNode(); ancestor;
       ancestor = ancestor->parentNode()) {
    if (ancestor == other)
      return true;
  }
  return false;
}

bool Node::IsConnected() const {
  const Node* node = this;
  while (node->parentNode())
    node = node->parentNode();
  // A document is connected by itself; a detached subtree ends at some other node and is not.
  return node->IsDocumentNode();
}

Node* Node::NextInTreeOrder(const Node* stay_within) const {
  if (Node* child = firstChild())
    return child;
  return NextSkippingChildren(stay_within);
}

Node* Node::NextSkippingChildren(const Node* stay_within) const {
  for (const Node* node = this; node; node = node->parentNode()) {
    // Tested before the sibling, so the walk can't leave the subtree. With p holding a, and q
    // after p: from a within p, it climbs to p and returns null, not q.
    if (node == stay_within)
      return nullptr;
    if (Node* next = node->nextSibling())
      return next;
  }
  return nullptr;
}

bool Node::IsEditable() const {
  // A node that is not an element starts from its parent. The nearest element with a set state
  // decides, so an inner false overrides an outer true; reaching the document gives false.
  for (const Node* node = IsElementNode() ? this : parentNode(); node;
       node = node->parentNode()) {
    if (!node->IsElementNode())
      return false;
    std::optional<bool> editable =
        static_cast<const Element*>(node)->ContentEditableState();
    if (editable)
      return *editable;
  }
  return false;
}

void Node::Trace(Visitor* visitor) const {
  visitor->Trace(document_);
  visitor->Trace(parent_);
  visitor->Trace(first_child_);
  visitor->Trace(last_child_);
  visitor->Trace(next_);
  visitor->Trace(previous_);
}

}  // namespace blink
