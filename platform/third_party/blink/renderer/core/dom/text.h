/*
 * Defines the tree node that holds characters, and a checked cast to it from Node.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_DOM_TEXT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_DOM_TEXT_H_

#include "third_party/blink/renderer/core/dom/node.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

// A text node: its characters count one offset each.
class Text final : public Node {
 public:
  Text(Document& document, const String& data);

  const String& data() const { return data_; }
  void setData(const String& data) {
    // Markers on this node are not told of the change; ApplyTextEdit calls DidReplaceText for
    // that.
    data_ = data.IsNull() ? String(u"") : data;
  }
  unsigned length() const { return static_cast<unsigned>(data_.length()); }

 private:
  String data_;
};

// Null is accepted and gives null.
inline Text* ToTextOrNull(Node* node) {
  return node && node->IsTextNode() ? static_cast<Text*>(node) : nullptr;
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_DOM_TEXT_H_
