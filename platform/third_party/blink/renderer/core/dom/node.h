#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_DOM_NODE_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_DOM_NODE_H_

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class Document;
class Element;

// A node of a document's tree. There is no shadow tree: the tree of nodes
// and the flat tree the editing code walks are one.
class Node : public GarbageCollected<Node> {
 public:
  enum class NodeType { kElement, kText, kDocument };

  ~Node() override;

  NodeType GetNodeType() const { return type_; }
  bool IsElementNode() const { return type_ == NodeType::kElement; }
  bool IsTextNode() const { return type_ == NodeType::kText; }
  bool IsDocumentNode() const { return type_ == NodeType::kDocument; }

  Document& GetDocument() const { return *document_; }
  Node* parentNode() const { return parent_.Get(); }
  Element* parentElement() const;
  Node* firstChild() const { return first_child_.Get(); }
  Node* lastChild() const { return last_child_.Get(); }
  Node* nextSibling() const { return next_.Get(); }
  Node* previousSibling() const { return previous_.Get(); }
  bool hasChildren() const { return first_child_; }

  // Appends `child`, taking it from its former parent first.
  void AppendChild(Node* child);
  // Inserts `child` before `reference` (a child of this; null appends).
  void InsertBefore(Node* child, Node* reference);
  void RemoveChild(Node* child);
  void RemoveChildren();

  unsigned CountChildren() const;
  // The index of this node among its siblings.
  unsigned NodeIndex() const;
  Node* ChildAt(unsigned index) const;

  bool IsDescendantOf(const Node* other) const;
  bool IsConnected() const;

  // The next node in tree order (pre-order), staying inside `stay_within`
  // when given; null at the end.
  Node* NextInTreeOrder(const Node* stay_within = nullptr) const;
  Node* NextSkippingChildren(const Node* stay_within = nullptr) const;

  // Whether the user may edit this node's contents: inside an element
  // marked contenteditable, or a text control's inner editor.
  bool IsEditable() const;

  // Called on the removed node and each node below it once `parent` (the
  // node it was removed from) lost it.
  virtual void RemovedFrom(Node& parent) {}

  void Trace(Visitor* visitor) const override;

 protected:
  Node(Document* document, NodeType type);

 private:
  const NodeType type_;
  Member<Document> document_;
  Member<Node> parent_;
  Member<Node> first_child_;
  Member<Node> last_child_;
  Member<Node> next_;
  Member<Node> previous_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_DOM_NODE_H_
