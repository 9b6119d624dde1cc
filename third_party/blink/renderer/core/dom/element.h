#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_DOM_ELEMENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_DOM_ELEMENT_H_

#include <optional>
#include <utility>
#include <vector>

#include "third_party/blink/renderer/core/dom/node.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class ComputedStyle;

// An element: a tag name, attributes and, where the page set one up, a
// layout box in its document's coordinates.
class Element : public Node {
 public:
  Element(const String& tag_name, Document& document);
  ~Element() override;

  // The lower-case tag name.
  const String& TagName() const { return tag_name_; }
  bool HasTagName(const char* tag_name) const { return tag_name_ == tag_name; }

  void setAttribute(const String& name, const String& value);
  // The null string when the attribute is absent.
  String getAttribute(const String& name) const;
  bool hasAttribute(const String& name) const {
    return !getAttribute(name).IsNull();
  }

  // An element shown as one object rather than as text (an image, a
  // video, an embedded frame): one U+FFFC in the text around it.
  bool IsReplaced() const;
  virtual bool IsTextControl() const { return false; }

  // What the element's own markup says about editing: true for
  // contenteditable "", "true" or "plaintext-only", false for "false",
  // nothing (inherit) otherwise.
  virtual std::optional<bool> ContentEditableState() const;

  bool HasBox() const { return has_box_; }
  const gfx::Rect& BoxRect() const { return box_; }
  void SetBoxRect(const gfx::Rect& box) {
    box_ = box;
    has_box_ = true;
  }

  // The element's visible part: its box clipped by each frame's viewport
  // on the way up, in the coordinates of its local root frame's viewport.
  // Empty without a box, page, frame or view.
  gfx::Rect VisibleBoundsInLocalRoot() const;

  // Null when the page gave the element no style.
  const ComputedStyle* GetComputedStyle() const {
    return computed_style_.Get();
  }
  void SetComputedStyle(ComputedStyle* style) { computed_style_ = style; }

  void focus();

  void RemovedFrom(Node& parent) override;
  void Trace(Visitor* visitor) const override;

 private:
  const String tag_name_;
  std::vector<std::pair<String, String>> attributes_;
  gfx::Rect box_;
  bool has_box_ = false;
  Member<ComputedStyle> computed_style_;
};

inline Element* ToElementOrNull(Node* node) {
  return node && node->IsElementNode() ? static_cast<Element*>(node) : nullptr;
}
inline const Element* ToElementOrNull(const Node* node) {
  return node && node->IsElementNode() ? static_cast<const Element*>(node)
                                       : nullptr;
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_DOM_ELEMENT_H_
